// The order of a batch's work on its threads, with steps that only count: every file read
// once, every curve fitted once after its file was read, a file finished once after its
// last curve, the files held at once within the budget (or one file alone), and no step
// started once the batch stops.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

#include "batch/batch_run.hpp"

namespace kin::test {
namespace {

struct Files {
  std::vector<size_t> curves;
  std::vector<std::uintmax_t> sizes;
};

Files generated(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Files f;
  for (size_t i = 0; i < n; ++i) {
    f.curves.push_back(1 + rng() % 5);
    f.sizes.push_back(1 + rng() % 100);
  }
  f.sizes[n / 3] = 500;  // larger than the budget: held alone
  return f;
}

// What the steps saw, checked as they run.
struct Record {
  explicit Record(const Files& f) : files(f), reads(f.curves.size()), finishes(f.curves.size()) {
    for (size_t c : f.curves) fits.emplace_back(c);
  }
  const Files& files;
  std::mutex mutex;
  std::vector<int> reads, finishes;
  std::vector<std::vector<int>> fits;
  std::uintmax_t held = 0, most = 0;
  size_t held_files = 0;
  std::vector<std::string> faults;
};

cli::BatchSteps counting(Record& r, std::uintmax_t budget, const std::function<bool()>& stopped) {
  cli::BatchSteps s;
  s.size = [&r](size_t f) { return r.files.sizes[f]; };
  s.read = [&r, budget](size_t f) {
    std::lock_guard<std::mutex> lock(r.mutex);
    ++r.reads[f];
    r.held += r.files.sizes[f];
    ++r.held_files;
    if (r.held > budget && r.held_files > 1) r.faults.push_back("over the budget at file " + std::to_string(f));
    return r.files.curves[f];
  };
  s.fit = [&r](size_t f, size_t c) {
    {
      std::lock_guard<std::mutex> lock(r.mutex);
      if (r.reads[f] != 1) r.faults.push_back("a curve fitted before its file was read");
      if (r.finishes[f] != 0) r.faults.push_back("a curve fitted after its file was finished");
      ++r.fits[f][c];
    }
    std::this_thread::sleep_for(std::chrono::microseconds(20 * (f % 7)));
  };
  s.finish = [&r](size_t f) {
    std::lock_guard<std::mutex> lock(r.mutex);
    for (int n : r.fits[f])
      if (n != 1) r.faults.push_back("file " + std::to_string(f) + " finished with a curve fitted " + std::to_string(n) + " times");
    ++r.finishes[f];
    r.held -= r.files.sizes[f];
    --r.held_files;
  };
  s.stopped = stopped;
  return s;
}

TEST(BatchSchedule, EveryFileAndCurveOnceInOrderOfReadingWithinTheBudget) {
  const Files files = generated(400, 7);
  for (int jobs : {1, 4, 9}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    Record r(files);
    cli::run_batch_steps(files.curves.size(), jobs, 200, counting(r, 200, [] { return false; }));
    EXPECT_TRUE(r.faults.empty()) << r.faults.front();
    for (size_t f = 0; f < files.curves.size(); ++f) {
      EXPECT_EQ(r.reads[f], 1) << f;
      EXPECT_EQ(r.finishes[f], 1) << f;
    }
    EXPECT_EQ(r.held, 0u);
  }
}

TEST(BatchSchedule, NoStepStartsOnceTheBatchStops) {
  const Files files = generated(400, 8);
  for (int jobs : {1, 6}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    Record r(files);
    std::atomic<size_t> fitted{0};
    std::atomic<bool> stop{false};
    cli::BatchSteps s = counting(r, 1000, [&] { return stop.load(); });
    auto fit = s.fit;
    s.fit = [&](size_t f, size_t c) {
      fit(f, c);
      if (++fitted == 50) stop = true;
    };
    cli::run_batch_steps(files.curves.size(), jobs, 1000, s);
    EXPECT_TRUE(r.faults.empty()) << r.faults.front();
    // The steps running when it stopped finish; none starts after.
    EXPECT_GE(fitted.load(), 50u);
    EXPECT_LT(fitted.load(), 50u + static_cast<size_t>(jobs));
  }
}

}  // namespace
}  // namespace kin::test
