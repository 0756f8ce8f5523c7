#include "batch/batch_interrupt.hpp"

#include <signal.h>

#include <atomic>

#include "kinetics/records/pending_file.hpp"

namespace kin::cli {
namespace {

std::atomic<int> requested_signal{0};
std::atomic<bool> writing{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

struct sigaction old_int, old_term;

extern "C" void kin_batch_on_interrupt(int sig) {
  // Once the output is being written it is finished first: that takes moments, and a
  // file created but not yet registered for removal could otherwise be left behind.
  if (requested_signal.exchange(sig) == 0 || writing.load()) return;
  // A second one during the fits ends the process at once, as the signal does.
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
  writing.store(false);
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
void InterruptGuard::begin_writing() { writing.store(true); }

}  // namespace kin::cli
