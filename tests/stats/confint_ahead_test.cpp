// The interval searches evaluating ahead on several threads: the report, NCOUNT, the
// status and the working arrays left behind are those of the sequential searches.

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "kinetics/stats/confint.hpp"
#include "kinetics/stats/lanes.hpp"
#include "stats/stats_harness.hpp"

namespace kin {
namespace {

using test::Harness;

// An objective safe to call from several threads, which leaves traces of its trial in the
// working arrays the way the real one does: the residuals and roots of the last trial,
// and FY2, which most calls leave as an earlier call set it. Past `fail_above` it gives
// no value, after writing part of CALC.
struct Pure {
  static inline double (*value)(double) = nullptr;
  static inline double fail_above = INFINITY;
  static inline const FitWork* caller = nullptr;
  static inline std::atomic<long> elsewhere{0};  // calls on other storage than the caller's

  static Evaluation error(Vector& X, const FitData&, FitWork& fs, RootTrace*) {
    if (&fs != caller) ++elsewhere;
    for (int J = 0; J < MAXPAR; ++J)
      if (X[J] < 0) X[J] = -X[J];
    fs.CALC[0] = X[0];
    if (X[0] > fail_above) return {0.0, {3}};
    const double v = value(X[0]);
    fs.RES.fill(0.0);
    fs.RES[0] = v;
    fs.CALC[1] = X[0];
    if (static_cast<long>(std::floor(X[0] * 100)) % 97 == 0) fs.solver.FY2 = X[0];
    ++fs.NCOUNT;
    return {v, {}};
  }
};

struct Outcome {
  std::string report;
  int status = 0;
  int NCOUNT = 0;
  ObsVector RES{}, CALC{};
  std::uint64_t FY2 = 0;
};

// threads 0: no lanes at all.
Outcome run(double (*value)(double), long guard, double fail_above, int threads) {
  Pure::value = value;
  Pure::fail_above = fail_above;
  Pure::elsewhere = 0;
  Harness h(1, 12, {1.0}, [](const Vector&, const FitData&, FitWork&) { return 0.0; });
  Pure::caller = &h.work;
  FitLanes lanes(h.run.fit, h.work, &Pure::error, threads > 0 ? threads : 1);
  const IntervalFit fit{h.run.settings.NP, h.run.X, h.run.fixed(), h.run.fit.NOBS, 0};
  FestimState festim;
  const ObjectiveStatus s =
      CONFINT(fit, [&](Vector& X) { return Pure::error(X, h.run.fit, h.work, nullptr); }, festim, h.report, h.screen,
              {guard, threads > 0 ? &lanes : nullptr});
  return {h.report.text(), s.unconverged_observation, h.work.NCOUNT, h.work.RES, h.work.CALC,
          std::bit_cast<std::uint64_t>(h.work.solver.FY2)};
}

// RSS rises by about 1.0E-3 percent a step: the crossing is 44,000 tenths up.
double slow_rise(double x) { return 1 + 1e-4 * std::fabs(x - 1); }
// Above RSSCRIT everywhere but at the best fit: both fine searches run on to the guard, the
// upper one through zero, where the objective reflects its trials.
double spike(double x) { return x == 1.0 ? 1.0 : 100.0; }

TEST(ConfintAhead, SameBoundsCountsAndArraysAsSequential) {
  struct Case {
    const char* what;
    double (*value)(double);
    long guard;
    double fail_above;
  };
  const Case cases[] = {
      {"crossing after 44,000 steps", slow_rise, SEARCH_GUARD, INFINITY},
      {"upward search meets the guard", slow_rise, 5000, INFINITY},
      {"fine searches meet the guard", spike, 5000, INFINITY},
      {"an evaluation without a value after 20,000 steps", slow_rise, SEARCH_GUARD, 2000.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome plain = run(c.value, c.guard, c.fail_above, 0);
    EXPECT_EQ(Pure::elsewhere, 0);
    EXPECT_GT(plain.NCOUNT, 5000);
    for (int threads : {4, 1}) {
      SCOPED_TRACE(threads);
      const Outcome ahead = run(c.value, c.guard, c.fail_above, threads);
      if (threads > 1) {
        EXPECT_GT(Pure::elsewhere, 0);  // the evaluation ahead did run
      } else {
        EXPECT_EQ(Pure::elsewhere, 0);
      }
      EXPECT_EQ(ahead.report, plain.report);
      EXPECT_EQ(ahead.status, plain.status);
      EXPECT_EQ(ahead.NCOUNT, plain.NCOUNT);
      EXPECT_EQ(ahead.RES, plain.RES);
      EXPECT_EQ(ahead.CALC, plain.CALC);
      EXPECT_EQ(ahead.FY2, plain.FY2);
    }
  }
}

// Runs back to back, some smaller than the pool, some much larger: every part is done
// exactly once, in its own run, and the run returns only when all of them are.
TEST(ThreadPool, EveryPartOnceInItsOwnRun) {
  ThreadPool pool(4);
  ASSERT_EQ(pool.size(), 4);
  std::vector<std::atomic<int>> done(512);
  for (int run = 0; run < 2000; ++run) {
    const int count = run % 3 == 0 ? 2 : 1 + (run * 37) % 500;
    for (auto& d : done) d = 0;
    std::atomic<int> bad_thread{0};
    pool.run(count, [&](int t, int k) {
      if (t < 0 || t >= 4) ++bad_thread;
      if (k % 7 == 0) std::this_thread::yield();
      ++done[static_cast<std::size_t>(k)];
    });
    for (int k = 0; k < 512; ++k) ASSERT_EQ(done[static_cast<std::size_t>(k)].load(), k < count ? 1 : 0) << run;
    ASSERT_EQ(bad_thread, 0);
  }
}

}  // namespace
}  // namespace kin
