// The race between the most promising starts: a start heading into the leader's valley is
// given up early, and giving it up changes nothing of the optimum.

#include <gtest/gtest.h>

#include "analysis/generated.hpp"
#include "kinetics/analysis/race.hpp"
#include "kinetics/analysis/starts.hpp"
#include "kinetics/analysis/thinned.hpp"

#include <cmath>
#include <cstdio>

namespace ka = kin::analysis;
using ka::testing::generated;
using ka::testing::single;
using ka::testing::times;

TEST(Race, AStartInTheLeadersValleyIsGivenUpAndTheOptimumIsTheLeaders) {
  const ka::Problem pb = single("solkar", generated("solkar", {30, 5}, 100, 0, times(30, 25), 1.0, 7));
  const ka::ParameterSlots L = ka::make_slots(pb);
  const ka::LeastSquares f(pb, L);
  const Eigen::Vector2d optimum = ka::best_fit(f, {Eigen::Vector2d(std::log(30), std::log(5))}, 1).theta;
  // Both starts lie in the one valley of this curve, the second farther down it.
  const Eigen::VectorXd near = optimum + Eigen::Vector2d(0.05, 0.03), far = optimum + Eigen::Vector2d(0.5, 0.4);
  const ka::Optimum raced = ka::best_fit(f, {far, near}, 2);
  const ka::Optimum alone = ka::best_fit(f, {near}, 1);
  EXPECT_LT(raced.others, 2);
  EXPECT_NEAR(raced.theta[0], alone.theta[0], 1e-6);
  EXPECT_NEAR(raced.theta[1], alone.theta[1], 1e-6);
  EXPECT_NEAR(raced.summary.final_cost, alone.summary.final_cost, 1e-12 * alone.summary.final_cost);
  EXPECT_EQ(ka::termination_of(raced.summary.stop), ka::Termination::converged);
}

// The solvers are kept on the thread from one race to the next: a race after others of
// other sizes (observations, parameters, contenders) ends bit for bit where it ends alone.
TEST(Race, ARaceEndsTheSameAfterRacesOfOtherSizes) {
  const ka::Problem two = single("solkar", generated("solkar", {30, 5}, 100, 0, times(30, 25), 1.0, 7));
  const ka::Problem other = single("solkar", generated("solkar", {80, 12}, 100, 0, times(17, 12), 1.0, 8));
  const ka::Problem three = single("varso", generated("varso", {20, 0.5, 0.4}, 100, 10, times(25, 12), 2.0, 9));
  auto race = [](const ka::Problem& pb, int refine) {
    const ka::ParameterSlots L = ka::make_slots(pb);
    const ka::LeastSquares f(pb, L);
    std::vector<Eigen::VectorXd> starts;
    for (double shift : {0.0, 0.4, -0.6}) starts.push_back(Eigen::VectorXd::Constant(L.nfree, 0.5 + shift));
    return ka::best_fit(f, starts, refine);
  };
  const ka::Optimum first = race(two, 3);
  race(other, 2);
  race(three, 3);
  race(other, 1);
  const ka::Optimum again = race(two, 3);
  ASSERT_EQ(first.theta.size(), again.theta.size());
  for (int i = 0; i < first.theta.size(); ++i) EXPECT_EQ(first.theta[i], again.theta[i]);
  EXPECT_EQ(first.summary.final_cost, again.summary.final_cost);
  EXPECT_EQ(first.summary.iterations, again.summary.iterations);
  EXPECT_EQ(first.others, again.others);
}

// Where a law's valleys lie apart, every raced start is solved until it stops, or until it
// aims at a point of another's path whose valley's end is known: the optimum as low as
// the lowest of the same starts each solved alone to its end, in fewer steps.
// Published-like seeded curves (S0 100, noise 1) where a looser rule ended above it: an
// inactivation curve whose far-off starts' long aims came near another valley's path
// (4.7E-5 above), and a substrate-inhibition curve whose leader stopped at its iteration
// limit while running off (4.6E-6 above, where its path was taken as known).
TEST(Race, EveryValleyEndsAsLowAsEachStartSolvedAloneInFewerSteps) {
  const struct {
    const char* model;
    std::vector<double> t, c;
  } curves[] = {
      {"inactivation",
       {5.50636938, 11.0127388, 16.5191081, 22.0254775, 27.5318469, 33.0382163, 38.5445857, 44.0509551, 49.5573244,
        55.0636938, 60.5700632, 66.0764326, 71.582802, 77.0891714, 82.5955407, 88.1019101, 93.6082795, 99.1146489,
        104.621018, 110.127388, 115.633757, 121.140126, 126.646496, 132.152865, 137.659235, 143.165604, 148.671973,
        154.178343, 159.684712, 165.191081, 170.697451, 176.20382, 181.71019, 187.216559},
       {97.448499, 96.1681091, 95.4869947, 94.6798836, 94.3074333, 93.9613542, 94.2014859, 93.594152, 93.6179244,
        93.8063166, 93.4982446, 93.9788913, 93.6513979, 93.8784878, 93.708328, 93.7183563, 93.770678, 93.3746673,
        93.549296, 93.6721737, 94.2109679, 93.9294775, 93.9113379, 93.5589338, 93.9450965, 94.0156341, 93.9170165,
        94.2914905, 93.4969013, 93.5512181, 93.7137506, 93.571301, 93.776769, 93.8705198}},
      {"pivraxen",
       {0.340281619, 0.680563238, 1.02084486, 1.36112648, 1.70140809, 2.04168971, 2.38197133, 2.72225295, 3.06253457,
        3.40281619, 3.74309781, 4.08337943, 4.42366104, 4.76394266, 5.10422428, 5.4445059, 5.78478752, 6.12506914,
        6.46535076, 6.80563238, 7.14591399, 7.48619561, 7.82647723, 8.16675885, 8.50704047, 8.84732209, 9.18760371,
        9.52788533, 9.86816694, 10.2084486, 10.5487302},
       {99.2048404, 98.7332968, 97.9408565, 97.5072291, 96.7767605, 96.0247225, 95.2661306, 94.5472392, 93.9444312,
        93.4313755, 92.6485357, 92.0237437, 91.3038485, 90.6440997, 89.8769438, 88.9880148, 88.8309855, 88.1858479,
        87.2408133, 87.1771917, 85.928425, 85.726855, 84.9480081, 84.332522, 83.8709225, 83.2048625, 82.4055359,
        81.5716764, 80.9239468, 80.5920638, 80.2585964}},
  };
  for (const auto& curve : curves) {
    SCOPED_TRACE(curve.model);
    ka::Curve c;
    c.label = curve.model;
    c.s0 = 100;
    c.t = curve.t;
    c.c = curve.c;
    const ka::Problem pb = single(curve.model, c);
    const ka::ParameterSlots L = ka::make_slots(pb);
    const ka::LeastSquares f(pb, L);
    const auto thin = ka::thinned_objective(pb, {});
    ASSERT_TRUE(thin);
    const std::vector<Eigen::VectorXd> starts = ka::problem_starts(pb, L, {});
    const std::vector<ka::Range> ranges = ka::parameter_ranges(pb, L, 1e4);
    const ka::Optimum raced = ka::best_fit(f, starts, 8, &thin->objective(), &ranges);
    double lowest = INFINITY;
    int steps = 0;
    for (const Eigen::VectorXd& s : starts) {
      const ka::Optimum alone = ka::best_fit(f, {s}, 1);
      lowest = std::min(lowest, alone.summary.final_cost);
      steps += alone.summary.iterations;
    }
    EXPECT_LE(raced.summary.final_cost, lowest * (1 + 1e-9));
    EXPECT_EQ(ka::termination_of(raced.summary.stop), ka::Termination::converged);
    EXPECT_LT(raced.summary.iterations + raced.others, steps);
    std::printf("%s: raced %.10g in %d steps, each start alone %.10g in %d\n", curve.model, raced.summary.final_cost,
                raced.summary.iterations + raced.others, lowest, steps);
  }
}
