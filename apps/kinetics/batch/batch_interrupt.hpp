#pragma once
// Ctrl-C and SIGTERM during a batch: the first one asks the batch to stop after the curves
// in progress, so the summary of the curves done can still be written whole; a second one
// ends the process at once, except while a file is being replaced, which is finished
// first (held_signals.hpp); SIGHUP and SIGQUIT end it the same way.

namespace kin::cli {

class InterruptGuard {
 public:
  InterruptGuard();   // SIGINT and SIGTERM from now on a request to stop
  ~InterruptGuard();  // ... and again a signal that ends the process
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

  static bool requested();
  static int signal_number();  // the signal that asked, 0 when none
  static void begin_writing();  // the summary is written next (a write holds the signals)
};

}  // namespace kin::cli
