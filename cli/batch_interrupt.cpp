#include "cli/batch_interrupt.hpp"

#include <signal.h>

#include <atomic>

#include "core/records/pending_file.hpp"

namespace kin::cli {
namespace {

std::atomic<int> requested_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

struct sigaction old_int, old_term;

extern "C" void kin_batch_on_interrupt(int sig) {
  if (requested_signal.exchange(sig) == 0) return;
  // A second one ends the process at once, as the signal does, without leaving the
  // temporary file of a summary or picture being written.
  remove_pending_temporary_file();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

}  // namespace

InterruptGuard::InterruptGuard() {
  requested_signal.store(0);
  struct sigaction sa {};
  sa.sa_handler = kin_batch_on_interrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, &old_int);
  sigaction(SIGTERM, &sa, &old_term);
}

InterruptGuard::~InterruptGuard() {
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGTERM, &old_term, nullptr);
}

bool InterruptGuard::requested() { return requested_signal.load(std::memory_order_relaxed) != 0; }
int InterruptGuard::signal_number() { return requested_signal.load(); }

}  // namespace kin::cli
