// The thinned objective the profiles rank their restarts against: never above the whole
// problem's objective at any parameter values (unweighted, with held weights, joint), none
// where it would be no bound, and profiles followed with it end where they end without.

#include <gtest/gtest.h>

#include <Eigen/Cholesky>
#include <cmath>
#include <random>
#include <vector>

#include "analysis/generated.hpp"
#include "kinetics/analysis.hpp"
#include "kinetics/analysis/least_squares.hpp"
#include "kinetics/analysis/profile.hpp"
#include "kinetics/analysis/race.hpp"
#include "kinetics/analysis/ranges.hpp"
#include "kinetics/analysis/starts.hpp"
#include "kinetics/analysis/thinned.hpp"

namespace ka = kin::analysis;
using ka::testing::generated;
using ka::testing::times;

namespace {

// The row count n is left to the caller because the thinning depends on it: the tests below step
// it across the smallest size that still gets a thinned objective.
ka::Problem saturation(int n, double noise, unsigned seed) {
  return ka::testing::single("solkar", generated("solkar", {40, 6}, 100, 0, times(n, 25), noise, seed));
}

ka::Problem growth(int n, unsigned seed) {
  return ka::testing::single("varso", generated("varso", {20, 0.5, 0.4}, 100, 10, times(n, 14), 2.0, seed));
}

ka::Problem substrate_inhibition(int n, unsigned seed) {
  return ka::testing::single("pivraxen", generated("pivraxen", {30, 200, 8}, 100, 0, times(n, 25), 0.8, seed));
}

// Two curves at different S0 sharing KS, each with its own Umax.
ka::Problem joint() {
  ka::Problem pb = saturation(24, 0.8, 3);
  pb.curves.push_back(generated("solkar", {40, 9}, 60, 0, times(31, 12), 0.8, 4, "second"));
  // One entry per model parameter: KS has a single value for both curves and Umax one per curve,
  // so the joint fit has three free parameters, not four.
  pb.shared = {true, false};
  return pb;
}

// The sum of squared residuals at theta, without derivatives. A failed evaluation counts as
// infinity, so callers can tell it by isfinite.
double objective(const ka::LeastSquares& f, const Eigen::VectorXd& theta) {
  Eigen::VectorXd e(f.NumResiduals());
  if (!f(theta.data(), e.data(), nullptr)) return INFINITY;
  return e.squaredNorm();
}

struct Case {
  const char* name;
  ka::Problem problem;
  std::vector<double> weights;  // held; empty: none
};

// The bisquare case carries held weights because without them no thinned objective is built for
// that weighting.
std::vector<Case> cases() {
  std::vector<double> w;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  // One weight per row of the 29-row curve below. Rows 4, 13 and 22 get exactly zero, so the bound
  // is also tried where some rows count for nothing.
  for (int i = 0; i < 29; ++i) w.push_back(i % 9 == 4 ? 0.0 : u(rng));
  ka::Problem bisquare = saturation(29, 1.0, 5);
  bisquare.weighting = ka::Weighting::bisquare;
  return {{"saturation", saturation(27, 1.0, 1), {}},
          {"growth", growth(33, 2), {}},
          {"joint", joint(), {}},
          {"held weights", bisquare, w}};
}

}  // namespace

TEST(ThinnedObjective, NeverAboveTheWholeObjective) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const ka::ParameterSlots L = ka::make_slots(c.problem);
    const ka::LeastSquares whole = c.weights.empty() ? ka::LeastSquares(c.problem, L) : ka::LeastSquares(c.problem, L, c.weights);
    const auto thin = ka::thinned_objective(c.problem, c.weights);
    ASSERT_NE(thin, nullptr);
    // Integer division: a whole objective of 27 residuals allows at most 10 in the thinned one,
    // which keeps it much cheaper to evaluate.
    EXPECT_LT(thin->objective().NumResiduals(), whole.NumResiduals() / 3 + 2);
    const Eigen::VectorXd centre = ka::problem_starts(c.problem, L, {}).front();
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-3, 3);
    int compared = 0;
    for (int k = 0; k < 300; ++k) {
      Eigen::VectorXd theta = centre;
      for (int j = 0; j < theta.size(); ++j) theta[j] += u(rng);
      const double all = objective(whole, theta), part = objective(thin->objective(), theta);
      // An infinite whole objective cannot be undercut, so the point shows nothing. The reverse
      // does count: a thinned objective that fails where the whole one is finite breaks the check
      // below.
      if (!std::isfinite(all)) continue;
      ++compared;
      EXPECT_LE(part, all * (1 + 1e-12)) << "at point " << k;
    }
    // Keeps the test from passing on skipped points: at least 251 of the 300 must have been
    // compared.
    EXPECT_GT(compared, 250);
  }
}

TEST(ThinnedObjective, NoneWhereItWouldBeNoBound) {
  ka::Problem reweighted = saturation(30, 1.0, 1);
  reweighted.weighting = ka::Weighting::bisquare;
  EXPECT_EQ(ka::thinned_objective(reweighted, {}), nullptr);  // its weights follow every evaluation
  EXPECT_EQ(ka::thinned_objective(saturation(2 * ka::THIN_STRIDE - 1, 1.0, 1), {}), nullptr);
  ka::Problem one_short = joint();
  // The first curve keeps its 24 rows, enough in the joint case above; one short curve is enough
  // to refuse the whole problem.
  one_short.curves[1] = generated("solkar", {40, 9}, 60, 0, times(5, 12), 0.8, 4, "short");
  EXPECT_EQ(ka::thinned_objective(one_short, {}), nullptr);
  EXPECT_NE(ka::thinned_objective(saturation(2 * ka::THIN_STRIDE, 1.0, 1), {}), nullptr);
}

// Every parameter's profile as the analysis sets it up, followed with and without the
// bound: the restarts refined are the same, and so is every end.
TEST(ThinnedObjective, ProfilesEndWhereTheyEndWithout) {
  std::vector<Case> all = cases();
  all.push_back({"substrate inhibition", substrate_inhibition(26, 6), {}});
  // With KS at four times S0 the rate starts near 6 * 100 / 500 = 1.2, so by time 2 only about 2.4
  // of 100 is used up and the curve hardly parts KS from Umax.
  all.push_back({"low conversion", ka::testing::single("solkar", generated("solkar", {400, 6}, 100, 0, times(22, 2), 0.3, 8)), {}});
  for (const Case& c : all) {
    SCOPED_TRACE(c.name);
    const ka::ParameterSlots L = ka::make_slots(c.problem);
    const ka::LeastSquares f = c.weights.empty() ? ka::LeastSquares(c.problem, L) : ka::LeastSquares(c.problem, L, c.weights);
    const auto thin = ka::thinned_objective(c.problem, c.weights);
    ASSERT_NE(thin, nullptr);
    const std::vector<Eigen::VectorXd> starts = ka::problem_starts(c.problem, L, {});
    const ka::Optimum opt = ka::best_fit(f, starts, 2);
    const int n = f.NumResiduals(), p = L.nfree;
    Eigen::VectorXd e(n);
    Eigen::MatrixXd J(n, p);
    ASSERT_TRUE(f(opt.theta.data(), e.data(), J.data()));
    const double rss = e.squaredNorm();
    // Near the optimum, moving parameter j by d with the others refitted raises the RSS by about
    // d^2 / inverse(j, j).
    const Eigen::MatrixXd inverse = (J.transpose() * J).ldlt().solve(Eigen::MatrixXd::Identity(p, p));
    const std::vector<ka::Range> ranges = ka::parameter_ranges(c.problem, L, 1e4);
    ka::ProfileSettings s;
    s.rss = rss;
    // Scaled by the residual degrees of freedom: for 27 rows and 2 parameters the levels are 1.172
    // and 1.28 times the minimum RSS.
    s.thresholds = {rss * (1 + 4.3 / (n - p)), rss * (1 + 7.0 / (n - p))};
    s.restarts = starts;
    for (Eigen::VectorXd& g : ka::range_grid(L, ranges, opt.theta, p <= 2 ? 5 : 4)) s.restarts.push_back(std::move(g));
    // Copied only once the restarts are complete, so the two runs differ in nothing but the bound.
    // The bound is a plain pointer into thin, which has to outlive the profiles.
    ka::ProfileSettings bounded = s;
    bounded.bound = &thin->objective();
    for (int j = 0; j < p; ++j) {
      // A unit vector of exponents reduces the power product to parameter j alone.
      Eigen::VectorXd cj = Eigen::VectorXd::Zero(p);
      cj[j] = 1;
      ka::ProfileAim aim;
      const ka::Range r = ka::product_range(cj, ranges);
      aim.lower = r.lower;
      aim.upper = r.upper;
      aim.curvature = inverse(j, j);
      // How the other parameters move per unit step of parameter j along the valley; entry j
      // itself is 1.
      aim.path = inverse.col(j) / inverse(j, j);
      const ka::ProfileEnds a = ka::profile(f, opt.theta, ka::power_product(cj), s, aim);
      const ka::ProfileEnds b = ka::profile(f, opt.theta, ka::power_product(cj), bounded, aim);
      for (std::size_t t = 0; t < s.thresholds.size(); ++t)
        for (const auto& [x, y] : {std::pair(a.lower[t], b.lower[t]), std::pair(a.upper[t], b.upper[t])}) {
          // An end missing from one run must be missing from the other; this also guards the
          // dereferences below.
          ASSERT_EQ(x.has_value(), y.has_value()) << L.names[j] << " threshold " << t;
          if (x) {
            EXPECT_NEAR(*x, *y, 1e-7) << L.names[j] << " threshold " << t;
          }
        }
    }
  }
}
