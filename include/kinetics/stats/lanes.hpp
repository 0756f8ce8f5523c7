#pragma once
// Objective evaluations side by side: a long interval search evaluates its next trial
// vectors at once on several threads, each with its own copy of the fit's working
// storage, and takes the results in the order it would have made them.

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kinetics/objective/objective.hpp"

namespace kin {

// Trials a thread evaluates in one batch of a search evaluating ahead: a batch takes some
// milliseconds, so that the threads' meeting at its end costs little on a loaded machine,
// and a search that ends early in a batch wastes no more than that.
inline constexpr int AHEAD_PER_THREAD = 128;

// What an interval search needs of the objective to evaluate ahead of itself.
class ObjectiveLanes {
 public:
  virtual ~ObjectiveLanes() = default;
  // Threads the evaluations are spread over; 1 means the searches stay sequential.
  virtual int threads() const = 0;
  // Evaluates trials[0..n) side by side, results[k] that of trials[k]. The caller's own
  // fit storage is not touched.
  virtual void evaluate(Vector* trials, int n, Evaluation* results) = 0;
  // The first n trials of the last batch count as evaluated by the caller's objective:
  // NCOUNT grows by n, and the carried root-search state is that of the last of them
  // that set one.
  virtual void adopt(int n) = 0;
  // Leaves the caller's working arrays as the evaluation of X, already counted by adopt,
  // leaves them: X is evaluated once more on the caller's own storage, not counted again.
  virtual void settle(Vector& X) = 0;
};

// Threads started once and kept until the pool ends. run(count, job) calls job(t, k) for
// k = 0 .. count-1, each k once, spread over the threads (t = 0 .. size()-1 is the
// thread's number, 0 the caller's), and returns when all are done. The threads take the
// next k as they come free and only those that took one are waited for: a thread the
// machine has not scheduled yet delays nothing.
class ThreadPool {
 public:
  using Job = std::function<void(int t, int k)>;
  explicit ThreadPool(int threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  int size() const { return static_cast<int>(workers_.size()) + 1; }
  void run(int count, const Job& job);

 private:
  void work(int t);
  void run_piece(int count, const Job& job);  // count at most 0xffff
  // Takes and does the parts of the run `generation` while there are any left.
  void take(int t, std::uint32_t generation);
  std::vector<std::thread> workers_;
  std::mutex m_;
  std::condition_variable start_;
  std::uint32_t generation_ = 0;  // of the latest run, under m_
  bool stop_ = false;
  // The next part to take: the run's generation in the high half, then its count of
  // parts and the next k, 16 bits each.
  std::atomic<std::uint64_t> next_{0};
  std::atomic<int> left_{0};  // parts of the run not yet done
  std::atomic<const Job*> job_{nullptr};
};

// The threads the machine offers, at least 1.
int hardware_threads();

// Lanes over a run's fit: each thread evaluates the run's objective `error` on `data` with
// its own copy of the working storage `work`, taken when the lanes are first used. Threads and copies are made
// only when a search first evaluates ahead.
class FitLanes : public ObjectiveLanes {
 public:
  using Error = Evaluation (*)(Vector& X, const FitData& data, FitWork& work, RootTrace* trace);
  FitLanes(const FitData& data, FitWork& work, Error error, int threads = hardware_threads());
  int threads() const override { return threads_; }
  void evaluate(Vector* trials, int n, Evaluation* results) override;
  void adopt(int n) override;
  void settle(Vector& X) override;

 private:
  const FitData& data_;
  FitWork& work_;
  Error error_;
  int threads_;
  std::unique_ptr<ThreadPool> pool_;
  std::vector<FitWork> copies_;
  std::vector<double> fy2_;  // per trial of the last batch: the carried FY2, or the mark
};

}  // namespace kin
