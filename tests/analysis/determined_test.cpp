// Profile intervals, verdicts and the products the data determine, on generated curves
// with the shapes of the known cases.

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/generated.hpp"

namespace ka = kin::analysis;
using ka::testing::generated;
using ka::testing::param;
using ka::testing::single;
using ka::testing::profiled;
using ka::testing::times;

namespace {

std::vector<std::string> expressions(const ka::Result& r) {
  std::vector<std::string> out;
  for (const auto& c : r.combinations) out.push_back(c.expression);
  return out;
}

bool closed(const ka::Interval& iv) { return iv.lower && iv.upper; }

}  // namespace

TEST(Determined, WellDeterminedCurveHasClosedIntervalsAndNoProducts) {
  const ka::Result r = ka::analyse(single("solkar", generated("solkar", {30, 5}, 100, 0, times(25, 30), 0.5)), profiled());
  ASSERT_EQ(r.termination, ka::Termination::converged);
  for (const auto& p : r.parameters) {
    EXPECT_EQ(p.verdict, ka::Verdict::determined) << p.name;
    ASSERT_TRUE(closed(p.profile) && closed(p.profile_rsscrit));
    EXPECT_LT(*p.profile.lower, p.value);
    EXPECT_GT(*p.profile.upper, p.value);
    // The programs' RSSCRIT (p = 2 degrees in the numerator) lies above the 1-parameter
    // threshold: its interval is wider.
    EXPECT_LT(*p.profile_rsscrit.lower, *p.profile.lower);
    EXPECT_GT(*p.profile_rsscrit.upper, *p.profile.upper);
  }
  EXPECT_TRUE(r.combinations.empty());
}

TEST(Determined, LowConversionFixesOnlyUmaxOverKS) {
  // 10% conversion of a nearly first-order curve: KS and Umax run off together.
  const ka::Result r = ka::analyse(single("solkar", generated("solkar", {2000, 100}, 100, 0, times(25, 2), 0.05)), profiled());
  ASSERT_EQ(r.termination, ka::Termination::converged);
  // Both run off together, each bounded below only (profile_ends_test holds the ends).
  EXPECT_EQ(param(r, "KS").verdict, ka::Verdict::one_sided);
  EXPECT_EQ(param(r, "Umax").verdict, ka::Verdict::one_sided);
  EXPECT_TRUE(param(r, "KS").profile.lower && !param(r, "KS").profile.upper);
  ASSERT_EQ(expressions(r), std::vector<std::string>{"Umax/KS"});
  const ka::Combination& c = r.combinations[0];
  EXPECT_EQ(c.unit, "1/h");
  ASSERT_TRUE(closed(c.interval));
  EXPECT_LE(*c.interval.lower, c.value);
  EXPECT_GE(*c.interval.upper, c.value);
  EXPECT_LT(*c.interval.lower, 0.05);  // the truth, 100/2000
  EXPECT_GT(*c.interval.upper, 0.05);
}

TEST(Determined, ZeroOrderInhibitedCurveFixesVMAndTheApparentKM) {
  const ka::Result r = ka::analyse(single("fadriel", generated("fadriel", {20, 0.5, 5}, 100, 10, times(25, 15), 0.3)), profiled());
  ASSERT_EQ(r.termination, ka::Termination::converged);
  EXPECT_EQ(param(r, "VM").verdict, ka::Verdict::determined);
  EXPECT_NE(param(r, "KM").verdict, ka::Verdict::determined);
  EXPECT_NE(param(r, "KC").verdict, ka::Verdict::determined);
  // The competitive law's apparent KM, KM (1 + CI/KC), is bounded on both sides (below by
  // the zero-order fit's RSS, just over the threshold), though KM and KC run off. VM is
  // determined alone: its row says so, and it is not repeated among the combinations.
  ASSERT_EQ(expressions(r), (std::vector<std::string>{"KM (1 + CI/KC)"}));
  EXPECT_EQ(r.combinations[0].name, "apparent KM");
  EXPECT_EQ(r.combinations[0].unit, "mg/L");
}

TEST(Determined, SubstrateInhibitionAtAnEdgeFixesVMOverKMAndKMTimesKI) {
  // KM far above and KI far below the concentrations: the rate is (VM/KM) S/(1 + S^2/(KM KI)).
  const ka::Result r = ka::analyse(single("pivraxen", generated("pivraxen", {2000, 1, 500}, 50, 0, times(25, 20), 0.2)), profiled());
  ASSERT_EQ(r.termination, ka::Termination::converged);
  for (const auto& p : r.parameters) EXPECT_NE(p.verdict, ka::Verdict::determined) << p.name;
  EXPECT_EQ(expressions(r), (std::vector<std::string>{"VM/KM", "KM*KI"}));
  EXPECT_EQ(r.combinations[0].unit, "1/h");
  EXPECT_EQ(r.combinations[1].unit, "(mg/L)^2");
  for (const auto& c : r.combinations) EXPECT_TRUE(closed(c.interval)) << c.expression;
  EXPECT_NEAR(r.combinations[0].value, 0.25, 0.01);
  EXPECT_NEAR(r.combinations[1].value, 2000, 200);
}

TEST(Determined, ProfileIntervalsCoverTheTruthAtAboutTheNominalRate) {
  // 0.95 nominal: over 100 seeded curves, the count covering both parameters' truths
  // should lie within the binomial spread of 95 (allowing for the profile's finite-sample
  // approximation).
  int covered[2] = {0, 0};
  const int runs = 100;
  for (int seed = 1; seed <= runs; ++seed) {
    const ka::Result r = ka::analyse(
        single("solkar", generated("solkar", {30, 5}, 100, 0, times(20, 30), 1.0, static_cast<unsigned>(seed))), profiled());
    ASSERT_EQ(r.termination, ka::Termination::converged);
    const double truth[2] = {30, 5};
    for (int j = 0; j < 2; ++j) {
      const ka::Interval& iv = r.parameters[j].profile;
      if (iv.lower && iv.upper && *iv.lower <= truth[j] && truth[j] <= *iv.upper) ++covered[j];
    }
  }
  for (int j = 0; j < 2; ++j) {
    EXPECT_GE(covered[j], 88) << j;
    EXPECT_LE(covered[j], 100) << j;
  }
}

// A caller that shows only the level's ends (a batch summary) leaves out the ends at the
// programs' RSSCRIT; the level's ends and verdicts must be the same either way, also where
// an estimate runs off, for an inhibited curve and for the growth law (the ends with both
// thresholds are held against independent profiles elsewhere).
TEST(Determined, LevelEndsDoNotDependOnTheProgramsThreshold) {
  const struct {
    const char* model;
    std::vector<double> p;
    double s0, second, last, noise;
  } cases[] = {
      {"solkar", {30, 5}, 100, 0, 30, 0.5},       // both determined
      {"solkar", {2000, 100}, 100, 0, 2, 0.05},   // low conversion: both run off
      {"fadriel", {20, 0.5, 5}, 100, 10, 15, 0.3},  // one inhibited curve
      {"varso", {20, 0.5, 0.3}, 100, 10, 14, 1.0},  // the growth law with yield
  };
  for (const auto& k : cases) {
    const ka::Problem pb = single(k.model, generated(k.model, k.p, k.s0, k.second, times(25, k.last), k.noise));
    ka::Options level_only = profiled();
    level_only.rsscrit_intervals = false;
    const ka::Result both = ka::analyse(pb, profiled()), one = ka::analyse(pb, level_only);
    ASSERT_EQ(both.parameters.size(), one.parameters.size()) << k.model;
    EXPECT_NEAR(one.rss, both.rss, 1e-12 * both.rss) << k.model;
    for (std::size_t j = 0; j < both.parameters.size(); ++j) {
      const ka::ParameterResult &a = both.parameters[j], &b = one.parameters[j];
      const std::string what = std::string(k.model) + " " + a.name;
      EXPECT_EQ(a.verdict, b.verdict) << what;
      EXPECT_FALSE(b.profile_rsscrit.lower || b.profile_rsscrit.upper) << what;
      for (auto [x, y] : {std::pair{a.profile.lower, b.profile.lower}, std::pair{a.profile.upper, b.profile.upper}}) {
        ASSERT_EQ(x.has_value(), y.has_value()) << what;
        if (x) {
          EXPECT_NEAR(std::log(*y), std::log(*x), 1e-4) << what;
        }
      }
    }
    ASSERT_EQ(both.combinations.size(), one.combinations.size()) << k.model;
    for (std::size_t c = 0; c < both.combinations.size(); ++c)
      EXPECT_EQ(both.combinations[c].expression, one.combinations[c].expression) << k.model;
  }
}
