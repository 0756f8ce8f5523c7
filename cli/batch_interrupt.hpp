#pragma once
// Ctrl-C and SIGTERM during a batch: the first one asks the batch to stop after the curves
// in progress, so the summary of the curves done can still be written whole; a second one
// ends the process at once, removing the temporary file of a summary being written (the
// old summary stays as it was, never torn).

namespace kin::cli {

class InterruptGuard {
 public:
  InterruptGuard();   // installs the handlers
  ~InterruptGuard();  // restores the dispositions found
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

  static bool requested();
  static int signal_number();  // the signal that asked, 0 when none
};

}  // namespace kin::cli
