#pragma once
// A long single fit (millions of observations take minutes) shows that it is at work: on
// a terminal only, after a second, one line on standard error with what it does and the
// time so far, redrawn twice a second and erased when the fit is done.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace kin::cli {

class WorkingLine {
 public:
  // Draws only when `enabled` (standard error is a terminal).
  WorkingLine(std::string what, bool enabled);
  ~WorkingLine();  // the line erased
  WorkingLine(const WorkingLine&) = delete;
  WorkingLine& operator=(const WorkingLine&) = delete;

 private:
  void loop();
  std::string what_;
  bool enabled_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kin::cli
