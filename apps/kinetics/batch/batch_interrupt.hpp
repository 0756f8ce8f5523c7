#pragma once
// Ctrl-C and SIGTERM during a batch: the first one asks the batch to stop after the curves
// in progress, so the summary of the curves done can still be written whole; a second one
// while curves are read or fitted ends the process at once (nothing is being written
// then, the old summary stays as it was); once the output is being written, further ones
// wait for it to finish.

namespace kin::cli {

class InterruptGuard {
 public:
  InterruptGuard();   // installs the handlers
  ~InterruptGuard();  // restores the dispositions found
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

  static bool requested();
  static int signal_number();  // the signal that asked, 0 when none
  static void begin_writing();  // from now on a signal no longer ends the process
};

}  // namespace kin::cli
