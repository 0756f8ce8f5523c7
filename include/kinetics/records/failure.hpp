#pragma once
// The one error path: a fatal condition throws a RunEnd, the program's main routine
// catches it, writes its one-line report on the screen and ends with its status.

#include <exception>
#include <string>

namespace kin {

// Exit statuses of a run.
inline constexpr int EXIT_REPORT_WRITTEN = 0;  // the report file is complete
inline constexpr int EXIT_NO_REPORT = 1;       // the fit ended without a report
inline constexpr int EXIT_ERROR = 2;           // unreadable input, end of input, file failure

class RunEnd : public std::exception {
 public:
  RunEnd(int status, std::string report) : status_(status), report_(std::move(report)) {}
  int status() const { return status_; }
  // The line to show on the screen; empty when the message was already shown.
  const std::string& report() const { return report_; }
  const char* what() const noexcept override { return report_.c_str(); }

 private:
  int status_;
  std::string report_;
};

// A stop whose message has already been shown (evaluation limit, non-convergence).
[[noreturn]] inline void stop_run(int status) { throw RunEnd(status, ""); }

// An error report of the system's upper-case style, exit status 2.
[[noreturn]] inline void fail_run(const std::string& report) { throw RunEnd(EXIT_ERROR, report); }

// The text of errno in upper case, for error reports ("NO SUCH FILE OR DIRECTORY").
std::string system_reason(int errnum);

// A typed answer or file text made safe to quote in a report: at most `limit` characters,
// control and non-ASCII bytes shown as '?'.
std::string quoted_text(const std::string& text, size_t limit = 20);

}  // namespace kin
