#include "batch/batch_interrupt.hpp"

#include "output/held_signals.hpp"

namespace kin::cli {

InterruptGuard::InterruptGuard() { take_stop_requests(true); }
InterruptGuard::~InterruptGuard() { take_stop_requests(false); }

bool InterruptGuard::requested() { return stop_signal() != 0; }
int InterruptGuard::signal_number() { return stop_signal(); }
// The summary's replacement holds the signals itself (output_file.cpp).
void InterruptGuard::begin_writing() {}

}  // namespace kin::cli
