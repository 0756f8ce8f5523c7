#include "batch/batch_run.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "batch/batch_interrupt.hpp"
#include "output/held_signals.hpp"

namespace kin::cli {
namespace {

// Runs work() on the calling thread and jobs - 1 more, started with the terminating
// signals blocked (they inherit the mask), and waits for them all.
void on_threads(int jobs, const std::function<void()>& work) {
  std::vector<std::thread> threads;
  {
    TerminatingSignalsBlocked blocked;
    for (int i = 1; i < jobs; ++i) threads.emplace_back(work);
  }
  work();
  for (std::thread& t : threads) t.join();
}

// The common path takes no lock: a file is taken by a counter, admitted into the budget
// by a compare-and-swap, and its one curve fitted by the thread that read it. Only the
// further curves of a file go through the shared queue, and a thread waits only when
// nothing is left for it but the budget or the last curves of others.
class Schedule {
 public:
  Schedule(size_t files, std::uintmax_t budget, const BatchSteps& steps)
      : files_(files), budget_(budget), steps_(steps), slots_(files) {}

  void work() {
    while (!steps_.stopped()) {
      if (fit_queued()) continue;
      reading_.fetch_add(1);
      const size_t file = next_file_.fetch_add(1);
      if (file < files_) {
        take(file);
        continue;
      }
      reading_.fetch_sub(1);
      if (reading_.load() == 0 && queued_.load() == 0) break;  // every file read, every curve taken
      wait([&] { return queued_.load() > 0 || reading_.load() == 0; });
    }
    wake_all();
  }

 private:
  // Reads the file once the budget has room for it, then fits its first curve.
  void take(size_t file) {
    const std::uintmax_t size = steps_.size(file);
    if (!admit(size)) {
      reading_.fetch_sub(1);
      return;
    }
    slots_[file].size = size;
    const size_t curves = std::max<size_t>(1, steps_.read(file));
    slots_[file].left.store(curves);
    if (curves > 1) {
      std::lock_guard<std::mutex> lock(mutex_);
      for (size_t k = 1; k < curves; ++k) queue_.emplace_back(file, k);
      queued_.fetch_add(curves - 1);
    }
    reading_.fetch_sub(1);
    wake_all();
    // Its first curve is fitted here, while the file is fresh in this core's cache.
    if (!steps_.stopped()) fit(file, 0);
  }

  // Room in the budget for `size` more bytes (a file larger than it, alone); while there
  // is none, the curves of the files held are fitted. False when the batch stops.
  bool admit(std::uintmax_t size) {
    for (;;) {
      std::uintmax_t held = held_.load();
      if (held == 0 || held + size <= budget_) {
        if (held_.compare_exchange_weak(held, held + size)) return true;
        continue;
      }
      if (steps_.stopped()) return false;
      if (fit_queued()) continue;
      wait([&] {
        const std::uintmax_t h = held_.load();
        return queued_.load() > 0 || h == 0 || h + size <= budget_;
      });
    }
  }

  bool fit_queued() {
    if (queued_.load() == 0) return false;
    std::pair<size_t, size_t> task;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.empty()) return false;
      task = queue_.front();
      queue_.pop_front();
      queued_.fetch_sub(1);
    }
    fit(task.first, task.second);
    return true;
  }

  void fit(size_t file, size_t curve) {
    steps_.fit(file, curve);
    if (slots_[file].left.fetch_sub(1) != 1) return;
    steps_.finish(file);
    held_.fetch_sub(slots_[file].size);
    wake_all();
  }

  // A stop comes from a signal handler, which cannot wake anyone: the wait looks again
  // at least every 50 ms.
  template <class Ready>
  void wait(Ready ready) {
    std::unique_lock<std::mutex> lock(mutex_);
    waiting_.fetch_add(1);
    wake_.wait_for(lock, std::chrono::milliseconds(50), [&] { return ready() || steps_.stopped(); });
    waiting_.fetch_sub(1);
  }

  void wake_all() {
    if (waiting_.load() == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    wake_.notify_all();
  }

  const size_t files_;
  const std::uintmax_t budget_;
  const BatchSteps& steps_;
  // Written by every thread for every file (the next file, the readers, the bytes held)
  // or read by them as often (the curves queued, the threads waiting): a line each, so
  // that a write to one does not take the others' line from the threads reading them.
  alignas(64) std::atomic<size_t> next_file_{0};
  alignas(64) std::atomic<size_t> reading_{0};
  alignas(64) std::atomic<std::uintmax_t> held_{0};
  alignas(64) std::atomic<size_t> queued_{0};
  alignas(64) std::atomic<size_t> waiting_{0};
  // Each file's curves not yet done and its size, once taken: a cache line a file, since
  // the threads take files one after another and would otherwise write the same line.
  struct alignas(64) FileSlot {
    std::atomic<size_t> left{0};
    std::uintmax_t size = 0;
  };
  std::vector<FileSlot> slots_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<size_t, size_t>> queue_;  // curves read and not yet taken
};

}  // namespace

int machine_cores() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

void run_batch_steps(size_t files, int jobs, std::uintmax_t budget, const BatchSteps& steps) {
  Schedule schedule(files, budget, steps);
  on_threads(std::max(1, std::min<int>(jobs, static_cast<int>(std::min<size_t>(files, MAX_JOBS)))),
             [&] { schedule.work(); });
}

void parallel_curves(size_t count, int jobs, const std::function<void(size_t)>& body) {
  std::atomic<size_t> next{0};
  on_threads(std::max(1, std::min<int>(jobs, static_cast<int>(std::min<size_t>(count, MAX_JOBS)))), [&] {
    // One curve at a time: fits differ in cost by orders of magnitude, and an interrupt
    // is seen before each curve.
    for (size_t i = next++; i < count && !InterruptGuard::requested(); i = next++) body(i);
  });
}

}  // namespace kin::cli
