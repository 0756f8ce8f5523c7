// Long curves (hundreds to thousands of observations), whose starts and restarts are
// screened on the curve averaged in bins and whose optimum is finished on the whole curve:
// the optimum and every end held against the independent profile, and against the same
// curve given out of time order (which is never binned, so searched whole throughout).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "analysis/generated.hpp"
#include "analysis/reference_checks.hpp"
#include "kinetics/analysis/coarse.hpp"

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

// Reversed, a curve is searched whole; the optimum and every end must be the same.
TEST_P(LongCurveEnds, TheSameResultAsTheCurveSearchedWhole) {
  const ref::FitCase& cs = all_cases()[GetParam()];
  ka::Problem pb = ref::problem_of(cs);
  ka::Problem whole = pb;
  for (ka::Curve& c : whole.curves) {
    std::reverse(c.t.begin(), c.t.end());
    std::reverse(c.c.begin(), c.c.end());
  }
  ASSERT_TRUE(ka::coarse_problem(pb));
  ASSERT_FALSE(ka::coarse_problem(whole));
  const ka::Result a = ka::analyse(pb, profiled()), b = ka::analyse(whole, profiled());
  EXPECT_NEAR(a.rss, b.rss, 1e-9 * b.rss);
  ASSERT_EQ(a.parameters.size(), b.parameters.size());
  auto same = [](const std::optional<double>& x, const std::optional<double>& y, const std::string& what) {
    ASSERT_EQ(x.has_value(), y.has_value()) << what;
    if (x) {
      EXPECT_NEAR(std::log(*x), std::log(*y), 1e-4) << what;
    }
  };
  for (std::size_t j = 0; j < a.parameters.size(); ++j) {
    const ka::ParameterResult &p = a.parameters[j], &q = b.parameters[j];
    // A run-off estimate stops anywhere along its flat valley: only its limit is a result.
    EXPECT_EQ(p.limit, q.limit) << p.name;
    if (p.limit == ka::Limit::none) {
      EXPECT_NEAR(std::log(p.value), std::log(q.value), 1e-6) << p.name;
    }
    same(p.profile.lower, q.profile.lower, p.name + " lower");
    same(p.profile.upper, q.profile.upper, p.name + " upper");
    same(p.profile_rsscrit.lower, q.profile_rsscrit.lower, p.name + " lower at RSSCRIT");
    same(p.profile_rsscrit.upper, q.profile_rsscrit.upper, p.name + " upper at RSSCRIT");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LongCurveEnds, ::testing::Range<std::size_t>(0, all_cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return ref::case_name(all_cases()[info.param].name);
                         });

// The bins: consecutive observations, their means, weighted by their counts; short
// curves, curves out of time order and weighted fits kept whole.
TEST(CoarseProblem, BinsLongCurvesOnly) {
  ka::Problem pb = ka::testing::single("solkar", generated("solkar", {60, 8}, 100, 0, times(1000, 30)));
  pb.curves.push_back(generated("solkar", {60, 8}, 100, 0, times(30, 30)));
  const std::optional<ka::CoarseProblem> coarse = ka::coarse_problem(pb);
  ASSERT_TRUE(coarse);
  const ka::Curve &binned = coarse->problem.curves[0], &kept = coarse->problem.curves[1];
  const std::size_t size = (1000 + ka::COARSE_BINS - 1) / ka::COARSE_BINS;  // 8
  ASSERT_EQ(binned.t.size(), (1000 + size - 1) / size);
  EXPECT_DOUBLE_EQ(binned.t[0], std::accumulate(pb.curves[0].t.begin(), pb.curves[0].t.begin() + size, 0.0) / size);
  EXPECT_DOUBLE_EQ(binned.c[1], std::accumulate(pb.curves[0].c.begin() + size, pb.curves[0].c.begin() + 2 * size, 0.0) / size);
  EXPECT_EQ(kept.t, pb.curves[1].t);
  ASSERT_EQ(coarse->weights.size(), binned.t.size() + kept.t.size());
  EXPECT_DOUBLE_EQ(std::accumulate(coarse->weights.begin(), coarse->weights.end(), 0.0), 1030);
  EXPECT_EQ(coarse->weights[binned.t.size() - 1], 1000 - size * (binned.t.size() - 1));  // the last bin's share

  pb.weighting = ka::Weighting::bisquare;
  EXPECT_FALSE(ka::coarse_problem(pb));
  pb.weighting = ka::Weighting::none;
  pb.curves.erase(pb.curves.begin());
  EXPECT_FALSE(ka::coarse_problem(pb));
}

}  // namespace
