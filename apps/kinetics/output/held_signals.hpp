#pragma once
// The command's terminating signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT), whichever thread
// of the process they reach. While a file is being replaced in any thread they wait for
// the replacement to be done or undone, so neither a torn file nor a stray temporary one
// is left; a write in place (a pipe, a device: nothing to undo) can always be ended. A
// batch may take SIGINT and SIGTERM as a request to stop instead (batch_interrupt.hpp).

#include <signal.h>

namespace kin::cli {

// Installs the handlers for the whole process; called once, before any thread starts.
void install_signal_handlers();

// Held for the life of the object: a signal that comes meanwhile takes effect when the
// last hold in the process ends. Once such a signal has come, a new hold never begins:
// its thread waits for the end.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
};

// Marks a write in place for the life of the object: a signal ends the process at once,
// even where a batch would take it as a request to stop (the open of a pipe nobody reads
// waits for ever).
class WritingInPlace {
 public:
  WritingInPlace();
  ~WritingInPlace();
  WritingInPlace(const WritingInPlace&) = delete;
  WritingInPlace& operator=(const WritingInPlace&) = delete;
};

// The terminating signals blocked in this thread for the life of the object, the mask
// restored after. A thread started meanwhile inherits the mask: a batch starts its
// workers so, and the signals reach the main thread only.
class TerminatingSignalsBlocked {
 public:
  TerminatingSignalsBlocked();
  ~TerminatingSignalsBlocked();
  TerminatingSignalsBlocked(const TerminatingSignalsBlocked&) = delete;
  TerminatingSignalsBlocked& operator=(const TerminatingSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

// While set, the first SIGINT or SIGTERM only records a request to stop (a second one
// ends the process); stop_signal() tells which one asked, 0 when none.
void take_stop_requests(bool on);
int stop_signal();

}  // namespace kin::cli
