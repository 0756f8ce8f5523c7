#pragma once
// The batch's progress bar: one line on standard error, redrawn a few times a second, on
// a terminal only (a log file or a pipe gets nothing).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace kin::cli {

class ProgressBar {
 public:
  // Draws only when `enabled` (standard error is a terminal).
  ProgressBar(size_t total, bool enabled);
  ~ProgressBar();  // the last state, then a line end
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void curve_done(bool failed);
  void add_curves(size_t more);  // curves found after the start (a batch read in waves)

  static bool stderr_is_terminal();

 private:
  void draw();
  void loop();
  std::atomic<size_t> total_;
  bool enabled_;
  std::atomic<size_t> done_{0}, failed_{0};
  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

// "12/200 curves, 1 failed, 150.2 curves/s, 1.3 s left" and its bar, for a width of 80.
std::string progress_line(size_t done, size_t failed, size_t total, double seconds);

}  // namespace kin::cli
