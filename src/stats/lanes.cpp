#include "kinetics/stats/lanes.hpp"

#include <bit>
#include <cstdint>
#include <limits>

namespace kin {
namespace {

// The trials one thread takes at a time: consecutive ones, so that each root search starts
// from the previous trial's root.
constexpr int CHUNK = 8;
// FY2 before a lane's evaluation: still there afterwards when no root search set it (every
// observation's coefficients frozen), and the carried value is then the earlier one.
constexpr std::uint64_t UNSET = 0x7ff8'dead'beef'0001ULL;

}  // namespace

ThreadPool::ThreadPool(int threads) {
  for (int t = 1; t < threads; ++t) workers_.emplace_back([this, t] { work(t); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(m_);
    stop_ = true;
  }
  start_.notify_all();
  for (std::thread& w : workers_) w.join();
}

void ThreadPool::run(int count, const Job& job) {
  // A run of more parts than next_ can hold goes in pieces.
  constexpr int MOST = 0xffff;
  for (int from = 0; from < count; from += MOST) {
    const int n = count - from < MOST ? count - from : MOST;
    const Job piece = [&](int t, int k) { job(t, from + k); };
    run_piece(n, from == 0 && n == count ? job : piece);
  }
}

void ThreadPool::run_piece(int count, const Job& job) {
  std::uint32_t generation;
  job_.store(&job);
  left_.store(count);
  {
    std::lock_guard lock(m_);
    generation = ++generation_;
    next_.store(static_cast<std::uint64_t>(generation) << 32 | static_cast<std::uint64_t>(count) << 16);
  }
  start_.notify_all();
  take(0, generation);
  for (int spins = 0; left_.load() != 0; ++spins)
    if (spins > 64) std::this_thread::yield();
}

void ThreadPool::take(int t, std::uint32_t generation) {
  while (true) {
    std::uint64_t n = next_.load();
    // Generation, count and next part in one word: a thread still on an earlier run can
    // take nothing of a later one, and the job is this run's for as long as a part it took
    // is not done.
    if (static_cast<std::uint32_t>(n >> 32) != generation) return;
    const int count = static_cast<int>((n >> 16) & 0xffffu);
    const int k = static_cast<int>(n & 0xffffu);
    if (k >= count) return;
    if (!next_.compare_exchange_weak(n, n + 1)) continue;
    (*job_.load())(t, k);
    left_.fetch_sub(1);
  }
}

void ThreadPool::work(int t) {
  std::uint32_t seen = 0;
  while (true) {
    {
      std::unique_lock lock(m_);
      start_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
    }
    take(t, seen);
  }
}

int hardware_threads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

FitLanes::FitLanes(const FitData& data, FitWork& work, Error error, int threads)
    : data_(data), work_(work), error_(error), threads_(threads < 1 ? 1 : threads) {}

void FitLanes::evaluate(Vector* trials, int n, Evaluation* results) {
  if (!pool_) {
    pool_ = std::make_unique<ThreadPool>(threads_);
    copies_.assign(static_cast<std::size_t>(threads_), work_);
  }
  fy2_.assign(static_cast<std::size_t>(n), 0.0);
  std::atomic<long> searches{0}, evaluations{0};
  const int chunks = (n + CHUNK - 1) / CHUNK;
  const ThreadPool::Job job = [&](int t, int k) {
    FitWork& fs = copies_[static_cast<std::size_t>(t)];
    const SearchCounters before = search_counters();
    for (int j = k * CHUNK; j < n && j < (k + 1) * CHUNK; ++j) {
      fs.solver.FY2 = std::bit_cast<double>(UNSET);
      results[j] = error_(trials[j], data_, fs, nullptr);
      fy2_[static_cast<std::size_t>(j)] = fs.solver.FY2;
    }
    // The root searches count where they ran; the caller's counters take them all.
    if (t != 0) {
      searches += search_counters().searches - before.searches;
      evaluations += search_counters().evaluations - before.evaluations;
    }
  };
  pool_->run(chunks, job);
  search_counters().searches += searches.load();
  search_counters().evaluations += evaluations.load();
}

void FitLanes::adopt(int n) {
  work_.NCOUNT += n;
  for (int j = n - 1; j >= 0; --j) {
    const double fy2 = fy2_[static_cast<std::size_t>(j)];
    if (std::bit_cast<std::uint64_t>(fy2) != UNSET) {
      work_.solver.FY2 = fy2;
      break;
    }
  }
}

void FitLanes::settle(Vector& X) {
  error_(X, data_, work_, nullptr);
  --work_.NCOUNT;
}

}  // namespace kin
