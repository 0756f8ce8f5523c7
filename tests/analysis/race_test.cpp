// The race between the most promising starts: a start heading into the leader's valley is
// given up early, and giving it up changes nothing of the optimum.

#include <gtest/gtest.h>

#include "analysis/generated.hpp"
#include "kinetics/analysis/race.hpp"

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
