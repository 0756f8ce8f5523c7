#include "core/stats/lanes.hpp"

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

void ThreadPool::run(const std::function<void(int)>& job) {
  {
    std::lock_guard lock(m_);
    job_ = &job;
    busy_ = static_cast<int>(workers_.size());
    ++generation_;
  }
  start_.notify_all();
  job(0);
  std::unique_lock lock(m_);
  done_.wait(lock, [this] { return busy_ == 0; });
  job_ = nullptr;
}

void ThreadPool::work(int t) {
  long seen = 0;
  while (true) {
    const std::function<void(int)>* job;
    {
      std::unique_lock lock(m_);
      start_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      job = job_;
    }
    (*job)(t);
    {
      std::lock_guard lock(m_);
      --busy_;
    }
    done_.notify_one();
  }
}

int hardware_threads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

FitLanes::FitLanes(FitState& fit, Error error, int threads)
    : fit_(fit), error_(error), threads_(threads < 1 ? 1 : threads) {}

void FitLanes::evaluate(Vector* trials, int n, Evaluation* results) {
  if (!pool_) {
    pool_ = std::make_unique<ThreadPool>(threads_);
    copies_.assign(static_cast<std::size_t>(threads_), fit_);
  }
  fy2_.assign(static_cast<std::size_t>(n), 0.0);
  std::atomic<int> next{0};
  std::atomic<long> searches{0}, evaluations{0};
  const int chunks = (n + CHUNK - 1) / CHUNK;
  const std::function<void(int)> job = [&](int t) {
    FitState& fs = copies_[static_cast<std::size_t>(t)];
    const SearchCounters before = search_counters();
    for (int k; (k = next.fetch_add(1)) < chunks;) {
      for (int j = k * CHUNK; j < n && j < (k + 1) * CHUNK; ++j) {
        fs.solver.FY2 = std::bit_cast<double>(UNSET);
        results[j] = error_(trials[j], fs, nullptr);
        fy2_[static_cast<std::size_t>(j)] = fs.solver.FY2;
      }
    }
    // The root searches count where they ran; the caller's counters take them all.
    if (t != 0) {
      searches += search_counters().searches - before.searches;
      evaluations += search_counters().evaluations - before.evaluations;
    }
  };
  pool_->run(job);
  search_counters().searches += searches.load();
  search_counters().evaluations += evaluations.load();
}

void FitLanes::adopt(int n) {
  fit_.NCOUNT += n;
  for (int j = n - 1; j >= 0; --j) {
    const double fy2 = fy2_[static_cast<std::size_t>(j)];
    if (std::bit_cast<std::uint64_t>(fy2) != UNSET) {
      fit_.solver.FY2 = fy2;
      break;
    }
  }
}

void FitLanes::settle(Vector& X) {
  error_(X, fit_, nullptr);
  --fit_.NCOUNT;
}

}  // namespace kin
