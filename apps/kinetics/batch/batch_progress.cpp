#include "batch/batch_progress.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>

#include "output/held_signals.hpp"

namespace kin::cli {

std::string progress_line(size_t done, size_t failed, size_t total, double seconds) {
  constexpr size_t width = 24;
  const size_t filled = total ? done * width / total : width;
  std::string bar = "[" + std::string(filled, '#') + std::string(width - filled, '.') + "]";
  std::string line = fmt::format("{} {}/{} curves, {} failed", bar, done, total, failed);
  if (done > 0 && seconds > 0) {
    const double rate = static_cast<double>(done) / seconds;
    line += fmt::format(", {:.1f} curves/s, {:.1f} s left", rate, static_cast<double>(total - done) / rate);
  }
  return line;
}

ProgressBar::ProgressBar(size_t total, bool enabled)
    : total_(total), enabled_(enabled), start_(std::chrono::steady_clock::now()) {
  // Its thread takes no terminating signal: they reach the main thread.
  TerminatingSignalsBlocked blocked;
  if (enabled_) thread_ = std::thread([this] { loop(); });
}

ProgressBar::~ProgressBar() {
  if (!enabled_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  draw();
  std::fputs("\n", stderr);
}

// Without a bar nothing reads the counts: the curves' threads leave their shared line alone.
void ProgressBar::add_curves(size_t more) {
  if (enabled_ && more > 0) total_.fetch_add(more);
}

void ProgressBar::curve_done(bool failed) {
  if (!enabled_) return;
  done_.fetch_add(1, std::memory_order_relaxed);
  if (failed) failed_.fetch_add(1, std::memory_order_relaxed);
}

bool ProgressBar::stderr_is_terminal() { return isatty(STDERR_FILENO) == 1; }

void ProgressBar::draw() {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const std::string line = progress_line(done_.load(), failed_.load(), total_.load(), seconds);
  // Back to the line's start, the new text, the rest of the old one erased.
  std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
  std::fflush(stderr);
}

void ProgressBar::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    lock.unlock();
    draw();
    lock.lock();
    wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopping_; });
  }
}

}  // namespace kin::cli
