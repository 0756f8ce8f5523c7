// Long curves (hundreds to thousands of observations), whose starts and restarts are
// screened on the curve averaged in bins and whose optimum is finished on the whole curve:
// the optimum and every end held against the independent profile, and against the same
// curve given out of time order (which is never binned, so searched whole throughout).

#include <gtest/gtest.h>

#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "analysis/generated.hpp"
#include "analysis/reference_checks.hpp"
#include "kinetics/analysis/coarse.hpp"
#include "kinetics/analysis/least_squares.hpp"
#include "kinetics/analysis/minimiser.hpp"

namespace ka = kin::analysis;
namespace ref = kin::analysis::reference;
using ka::testing::generated;
using ka::testing::profiled;
using ka::testing::times;

namespace {

using V = ka::Verdict;
constexpr V D = V::determined, S = V::one_sided;

std::vector<ref::FitCase> cases() {
  std::vector<ref::FitCase> out;
  auto ratio = [](const std::vector<double>& p, double v) { return v * p[0]; };
  // The benchmark's kind of curve (which has 2000 points) to about 80% conversion, both
  // determined. Every curve here has just enough points to be binned: the reference's
  // cost grows with them.
  out.push_back({"two-parameter 700 points", "solkar", {generated("solkar", {60, 8}, 100, 0, times(700, 30), 1.0, 41)},
                 {}, {60, 8}, {D, D}});
  // Low conversion: KS and Umax run off together, their ratio alone is fixed.
  out.push_back({"two-parameter low conversion 600 points", "solkar",
                 {generated("solkar", {2000, 100}, 100, 0, times(600, 2), 0.5, 42)}, {}, {2000, 100}, {S, S},
                 {{"Umax/KS", {1, ratio}}}});
  // Substrate inhibition: three parameters, KI far above S0.
  out.push_back({"substrate inhibition 550 points", "pivraxen",
                 {generated("pivraxen", {30, 400, 8}, 100, 0, times(550, 30), 0.5, 43)}, {}, {30, 400, 8}});
  // A long curve and a short one sharing KS, each with its own Umax.
  out.push_back({"long and short curve, KS shared", "solkar",
                 {generated("solkar", {40, 10}, 100, 0, times(600, 20), 1.0, 44, "long"),
                  generated("solkar", {40, 6}, 50, 0, times(20, 20), 0.5, 45, "short")},
                 {true, false}, {40, 10, 6}});
  return out;
}

const std::vector<ref::FitCase>& all_cases() {
  static const std::vector<ref::FitCase> c = cases();
  return c;
}

class LongCurveEnds : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LongCurveEnds, EveryEndWhereTheIndependentProfileHasIt) { ref::check_fit_case(all_cases()[GetParam()]); }

// The same curve reversed: out of time order, it is never binned.
ka::Problem reversed(ka::Problem pb) {
  for (ka::Curve& c : pb.curves) {
    std::reverse(c.t.begin(), c.t.end());
    std::reverse(c.c.begin(), c.c.end());
  }
  return pb;
}

// The optimum, every parameter's ends at both thresholds and every listed combination of a
// problem searched with its stand-in (a) and whole (b).
void expect_same_result(const ka::Result& a, const ka::Result& b, const std::string& what) {
  EXPECT_NEAR(a.rss, b.rss, 1e-9 * b.rss) << what;
  ASSERT_EQ(a.parameters.size(), b.parameters.size()) << what;
  auto same = [&](const std::optional<double>& x, const std::optional<double>& y, const std::string& end) {
    ASSERT_EQ(x.has_value(), y.has_value()) << what << ": " << end;
    if (x) {
      EXPECT_NEAR(std::log(*x), std::log(*y), 1e-4) << what << ": " << end;
    }
  };
  for (std::size_t j = 0; j < a.parameters.size(); ++j) {
    const ka::ParameterResult &p = a.parameters[j], &q = b.parameters[j];
    // A run-off estimate stops anywhere along its flat valley: only its limit is a result;
    // and one the data do not determine, anywhere along its valley of the same RSS.
    EXPECT_EQ(p.limit, q.limit) << what << ": " << p.name;
    EXPECT_EQ(p.verdict, q.verdict) << what << ": " << p.name;
    if (p.limit == ka::Limit::none && p.verdict == V::determined) {
      EXPECT_NEAR(std::log(p.value), std::log(q.value), 1e-6) << what << ": " << p.name << " se " << p.se.value_or(-1) / p.value;
    }
    same(p.profile.lower, q.profile.lower, p.name + " lower");
    same(p.profile.upper, q.profile.upper, p.name + " upper");
    same(p.profile_rsscrit.lower, q.profile_rsscrit.lower, p.name + " lower at RSSCRIT");
    same(p.profile_rsscrit.upper, q.profile_rsscrit.upper, p.name + " upper at RSSCRIT");
  }
  ASSERT_EQ(a.combinations.size(), b.combinations.size()) << what;
  for (std::size_t j = 0; j < a.combinations.size(); ++j) {
    EXPECT_EQ(a.combinations[j].expression, b.combinations[j].expression) << what;
    same(a.combinations[j].interval.lower, b.combinations[j].interval.lower, a.combinations[j].expression + " lower");
    same(a.combinations[j].interval.upper, b.combinations[j].interval.upper, a.combinations[j].expression + " upper");
  }
}

// Reversed, a curve is searched whole; the optimum and every end must be the same.
TEST_P(LongCurveEnds, TheSameResultAsTheCurveSearchedWhole) {
  const ka::Problem pb = ref::problem_of(all_cases()[GetParam()]), whole = reversed(pb);
  ASSERT_TRUE(ka::coarse_problem(pb));
  ASSERT_FALSE(ka::coarse_problem(whole));
  expect_same_result(ka::analyse(pb, profiled()), ka::analyse(whole, profiled()), all_cases()[GetParam()].name);
}

INSTANTIATE_TEST_SUITE_P(Cases, LongCurveEnds, ::testing::Range<std::size_t>(0, all_cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return ref::case_name(all_cases()[info.param].name);
                         });

// A seeded set of long curves of every kind of law, from well determined to parameters
// running off (low conversion, an inhibition constant far from the data, one inhibited
// curve): searched with the stand-in, each gives the result it gives searched whole.
TEST(LongCurves, TheSameResultsAsSearchedWholeOverASeededSet) {
  struct Kind {
    const char* model;
    std::vector<std::pair<double, double>> ranges;  // per parameter, drawn log-uniformly
    double second;                                  // X0 or CI
    std::pair<double, double> last;                 // the last time's range
  };
  const std::vector<Kind> kinds = {
      {"solkar", {{1, 1000}, {5, 20}}, 0, {2, 25}},
      {"pivraxen", {{5, 100}, {20, 3000}, {5, 15}}, 0, {5, 30}},
      {"querval", {{5, 50}, {10, 60}, {3, 8}}, 10, {10, 40}},
      {"fadriel", {{5, 50}, {10, 60}, {3, 8}}, 10, {10, 40}},
      {"varso", {{5, 50}, {0.2, 1}, {0.2, 0.6}}, 10, {8, 25}},
  };
  std::mt19937 rng(2026);
  auto draw = [&](std::pair<double, double> r) {
    return std::exp(std::uniform_real_distribution<double>(std::log(r.first), std::log(r.second))(rng));
  };
  for (int round = 0; round < 3; ++round)
    for (const Kind& k : kinds) {
      std::vector<double> p;
      for (const auto& r : k.ranges) p.push_back(draw(r));
      const double last = draw(k.last), noise = draw({0.2, 1.5});
      const ka::Problem pb = ka::testing::single(
          k.model, generated(k.model, p, 100, k.second, times(600, last), noise, static_cast<unsigned>(rng())));
      std::string what = std::string(k.model) + " last " + std::to_string(last) + " noise " + std::to_string(noise);
      for (double v : p) what += " " + std::to_string(v);
      ASSERT_TRUE(ka::coarse_problem(pb)) << what;
      expect_same_result(ka::analyse(pb, profiled()), ka::analyse(reversed(pb), profiled()), what);
    }
}

// Uneven times: bins of consecutive observations, short curves, curves out of time order
// and weighted fits kept whole; every observation counted once; the stand-in in time order
// inside the curve's span.
TEST(CoarseProblem, BinsLongCurvesOnly) {
  std::vector<double> t = times(1000, 30);
  for (std::size_t i = 0; i < t.size(); ++i) t[i] -= 0.01 * std::sin(static_cast<double>(i * i));
  ka::Problem pb = ka::testing::single("solkar", generated("solkar", {60, 8}, 100, 0, t, 1.0, 7));
  pb.curves.push_back(generated("solkar", {60, 8}, 100, 0, times(30, 30)));
  const std::optional<ka::CoarseProblem> coarse = ka::coarse_problem(pb);
  ASSERT_TRUE(coarse);
  const ka::Curve &binned = coarse->problem.curves[0], &kept = coarse->problem.curves[1];
  EXPECT_LT(binned.t.size(), 200u);
  EXPECT_TRUE(std::is_sorted(binned.t.begin(), binned.t.end()));
  EXPECT_GE(binned.t.front(), t.front());
  EXPECT_LE(binned.t.back(), t.back());
  EXPECT_EQ(kept.t, pb.curves[1].t);
  ASSERT_EQ(coarse->weights.size(), binned.t.size() + kept.t.size());
  EXPECT_NEAR(std::accumulate(coarse->weights.begin(), coarse->weights.end(), 0.0), 1030, 1e-9);
  EXPECT_GT(*std::min_element(coarse->weights.begin(), coarse->weights.end()), 0);

  pb.weighting = ka::Weighting::bisquare;
  EXPECT_FALSE(ka::coarse_problem(pb));
  pb.weighting = ka::Weighting::none;
  pb.curves.erase(pb.curves.begin());
  EXPECT_FALSE(ka::coarse_problem(pb));
}

// Each bin's nodes: the sums of t^j over the bin's times for j up to 5, and on a curve
// whose concentrations are a quadratic in t, the quadratic's values; a last bin of two
// observations (fewer than three distinct times) is its mean.
TEST(CoarseProblem, EachBinAQuadratureOfItsTimes) {
  const int n = 1010;  // 42 bins of 24 and one of 2
  std::vector<double> t(n);
  for (int i = 0; i < n; ++i) t[i] = 5 + 0.03 * i + 0.01 * std::sin(1.7 * i * i);
  std::sort(t.begin(), t.end());
  auto q = [](double x) { return 90 - 2.5 * x + 0.04 * x * x; };
  ka::Curve c;
  c.label = "quadratic";
  c.s0 = 100;
  c.t = t;
  for (double x : t) c.c.push_back(q(x));
  const std::optional<ka::CoarseProblem> coarse = ka::coarse_problem(ka::testing::single("solkar", c));
  ASSERT_TRUE(coarse);
  const ka::Curve& b = coarse->problem.curves[0];
  const std::size_t size = (n + ka::COARSE_BINS - 1) / ka::COARSE_BINS;
  const std::size_t full = n / size, last = n - full * size;
  ASSERT_EQ(last, 2u) << "the fixture's last bin";
  ASSERT_EQ(b.t.size(), 3 * full + 1);
  for (std::size_t k = 0; k < full; ++k) {
    const double origin = t[k * size];
    for (int j = 0; j <= 5; ++j) {
      double whole = 0, nodes = 0;
      for (std::size_t i = k * size; i < (k + 1) * size; ++i) whole += std::pow(t[i] - origin, j);
      for (std::size_t i = 3 * k; i < 3 * k + 3; ++i) nodes += coarse->weights[i] * std::pow(b.t[i] - origin, j);
      EXPECT_NEAR(nodes, whole, 1e-9 * whole) << "bin " << k << ", t^" << j;
    }
    for (std::size_t i = 3 * k; i < 3 * k + 3; ++i) EXPECT_NEAR(b.c[i], q(b.t[i]), 1e-9) << "bin " << k;
  }
  EXPECT_DOUBLE_EQ(b.t.back(), 0.5 * (t[n - 2] + t[n - 1]));
  EXPECT_DOUBLE_EQ(coarse->weights.back(), 2);
}

// The stand-in's optimum next to the whole curve's: the nodes keep the slope and curvature
// inside each bin, which bin means lose (those put the optimum 3E-4 off on such curves).
TEST(CoarseProblem, ItsOptimumIsNextToTheWholeCurves) {
  struct Case {
    const char* what;
    std::vector<double> p;
    double last;
    double noise;
  };
  const std::vector<Case> table = {
      {"to 80% conversion", {150, 6}, 20, 1.0},
      {"to depletion, KS small", {5, 10}, 12, 0.5},
      {"low conversion", {400, 20}, 3, 0.3},
  };
  for (const Case& cs : table) {
    const ka::Problem pb =
        ka::testing::single("solkar", generated("solkar", cs.p, 100, 0, times(2000, cs.last), cs.noise, 11));
    const std::optional<ka::CoarseProblem> coarse = ka::coarse_problem(pb);
    ASSERT_TRUE(coarse) << cs.what;
    const ka::ParameterSlots whole_slots = ka::make_slots(pb), coarse_slots = ka::make_slots(coarse->problem);
    const ka::LeastSquares whole(pb, whole_slots), stand_in(coarse->problem, coarse_slots, coarse->weights);
    Eigen::VectorXd a = Eigen::Vector2d(std::log(cs.p[0]), std::log(cs.p[1])), b = a;
    ka::Minimiser<ka::LeastSquares> solve;
    solve.run(whole, a);
    solve.run(stand_in, b);
    EXPECT_LT((a - b).cwiseAbs().maxCoeff(), 1e-6) << cs.what << ": " << a.transpose() << " / " << b.transpose();
  }
}

}  // namespace
