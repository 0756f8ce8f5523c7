/*
 * Draws a progress line from a helper thread that the constructor starts and the destructor stops.
 * The mutex guards the stop flag, and the condition variable ends a wait early, so a finished fit
 * is not held up by the redraw interval.
 */
#include "output/working_line.hpp"

#include <fmt/format.h>

#include <cstdio>

namespace kin::cli {

WorkingLine::WorkingLine(std::string what, bool enabled)
    : what_(std::move(what)), enabled_(enabled), start_(std::chrono::steady_clock::now()) {
  if (enabled_) thread_ = std::thread([this] { loop(); });
}

WorkingLine::~WorkingLine() {
  if (!enabled_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  // Read without the lock, which is sound only because the join above has ended the thread.
  if (drawn_) {
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
  }
}

void WorkingLine::loop() {
  using namespace std::chrono_literals;
  std::unique_lock<std::mutex> lock(mutex_);
  // A fit of moments shows nothing.
  if (wake_.wait_for(lock, 1s, [this] { return stopping_; })) return;
  while (!stopping_) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::fprintf(stderr, "\r%s, %.0f s\x1b[K", what_.c_str(), seconds);
    std::fflush(stderr);
    drawn_ = true;
    // The wait releases the mutex, which lets the destructor set the flag between redraws.
    wake_.wait_for(lock, 500ms, [this] { return stopping_; });
  }
}

}  // namespace kin::cli
