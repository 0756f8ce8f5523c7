#include "output/held_signals.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "kinetics/records/pending_file.hpp"

namespace kin::cli {
namespace {

constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::atomic<int> holds{0};      // replacements in progress, in every thread
std::atomic<int> in_place{0};   // writes in place in progress
std::atomic<int> deferred{0};   // a signal that came during a hold
std::atomic<int> requested{0};  // the batch's request to stop
std::atomic<bool> requests{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Ends the process as the signal does, with no temporary file left.
void end_by(int sig) {
  remove_pending_temporary_file();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(sig);
}

bool is_request(int sig) { return requests.load() && (sig == SIGINT || sig == SIGTERM); }

extern "C" void kin_on_terminating_signal(int sig) {
  if (in_place.load() > 0) return end_by(sig);
  // The first request of a batch stops it after the curves in progress.
  if (is_request(sig) && requested.load() == 0) {
    int none = 0;
    if (requested.compare_exchange_strong(none, sig)) return;
  }
  // The end is set down before the holds are counted, and a hold counts itself before it
  // looks for an end (SignalsHeld): whichever comes second sees the other, so the last
  // replacement in progress, on whatever thread, ends the process, and none starts after.
  int none = 0;
  deferred.compare_exchange_strong(none, sig);
  if (holds.load() == 0) end_by(deferred.load());
}
}  // namespace

void install_signal_handlers() {
  struct sigaction sa {};
  sa.sa_handler = kin_on_terminating_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : SIGNALS) sigaddset(&sa.sa_mask, sig);  // one handler at a time
  sa.sa_flags = SA_RESTART;
  for (int sig : SIGNALS) {
    struct sigaction old {};
    // A signal ignored by whoever started the command (nohup) stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

SignalsHeld::SignalsHeld() {
  holds.fetch_add(1);
  if (deferred.load() == 0) return;
  // The process is ending: no replacement starts now. The last hold to go ends it; this
  // thread waits for that.
  if (holds.fetch_sub(1) == 1) end_by(deferred.load());
  for (;;) pause();
}

SignalsHeld::~SignalsHeld() {
  if (holds.fetch_sub(1) != 1) return;
  if (const int sig = deferred.load()) end_by(sig);
}

TerminatingSignalsBlocked::TerminatingSignalsBlocked() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : SIGNALS) sigaddset(&set, sig);
  pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

TerminatingSignalsBlocked::~TerminatingSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

WritingInPlace::WritingInPlace() {
  in_place.fetch_add(1);
  // A signal that came just before is not lost in a wait that may never end.
  if (const int sig = deferred.load(); sig && holds.load() == 0) end_by(sig);
}

WritingInPlace::~WritingInPlace() { in_place.fetch_sub(1); }

void take_stop_requests(bool on) {
  requested.store(0);
  requests.store(on);
}

int stop_signal() { return requested.load(std::memory_order_relaxed); }

}  // namespace kin::cli
