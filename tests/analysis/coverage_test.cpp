// The 95% profile intervals cover the truth at 0.95 within sampling error, over seeded
// replicates of designs with a boundary nearby: substrate inhibition with KI within reach
// of the concentrations, and the two-parameter law with a small KS. Wrong ends (a warm
// solve taken for a crossing, an end put on the estimate) show as coverage far below.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "analysis/generated.hpp"

namespace ka = kin::analysis;
using ka::testing::generated;
using ka::testing::times;

namespace {

// Under the sanitizers every fit costs ten times as much: fewer replicates, the same
// binomial tolerance for their number.
#if defined(__SANITIZE_ADDRESS__)
constexpr int REPLICATES = 100;
#else
constexpr int REPLICATES = 400;
#endif
constexpr int THREADS = 4;

struct Design {
  std::string name, model;
  std::vector<double> truth;
  double s0;
  int points;
  double last, sd;
};

// Per parameter, how many replicates' 95% intervals cover the truth (an open end covers
// its side).
std::vector<int> covered(const Design& d) {
  const int np = static_cast<int>(d.truth.size());
  std::vector<std::atomic<int>> count(np);
  std::atomic<int> failed{0}, next{1};
  auto work = [&] {
    for (int seed; (seed = next++) <= REPLICATES;) {
      ka::Options o;
      o.programs_result = false;
      const ka::Result r = ka::analyse(
          ka::testing::single(d.model.c_str(), generated(d.model.c_str(), d.truth, d.s0, 0, times(d.points, d.last), d.sd,
                                                         static_cast<unsigned>(seed))),
          o);
      if (r.termination == ka::Termination::failed) {
        ++failed;
        continue;
      }
      for (int j = 0; j < np; ++j) {
        const ka::Interval& iv = r.parameters[j].profile;
        if ((!iv.lower || *iv.lower <= d.truth[j]) && (!iv.upper || d.truth[j] <= *iv.upper)) ++count[j];
      }
    }
  };
  std::vector<std::thread> pool;
  for (int k = 0; k < THREADS; ++k) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
  EXPECT_EQ(failed.load(), 0);
  std::vector<int> out;
  for (const auto& c : count) out.push_back(c.load());
  return out;
}

class Coverage : public ::testing::TestWithParam<Design> {};

TEST_P(Coverage, NinetyFivePercentIntervalsCoverTheTruthAtTheirLevel) {
  const Design& d = GetParam();
  const std::vector<int> c = covered(d);
  // Three binomial standard errors about 0.95.
  const double se = std::sqrt(0.95 * 0.05 / REPLICATES);
  for (std::size_t j = 0; j < c.size(); ++j) {
    const double rate = static_cast<double>(c[j]) / REPLICATES;
    std::printf("%s: %s covered in %d of %d (%.3f)\n", d.name.c_str(), ka::find_model(d.model)->parameters[j].c_str(),
                c[j], REPLICATES, rate);
    EXPECT_GE(rate, 0.95 - 3 * se) << ka::find_model(d.model)->parameters[j];
    EXPECT_LE(rate, std::min(1.0, 0.95 + 3 * se)) << ka::find_model(d.model)->parameters[j];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Designs, Coverage,
    ::testing::Values(Design{"substrate inhibition near KI", "pivraxen", {20, 150, 25}, 300, 30, 25, 3},
                      Design{"two-parameter law with a small KS", "solkar", {5, 50}, 100, 10, 2, 3}),
    [](const ::testing::TestParamInfo<Design>& info) {
      std::string name;
      for (char ch : info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

}  // namespace
