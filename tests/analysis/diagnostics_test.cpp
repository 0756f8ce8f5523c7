// The residual diagnostics: the runs test's exact distribution against every arrangement
// of the signs counted here, the lag-1 autocorrelation by its definition, and the
// lack-of-fit F test against the pure error summed here from replicate curves.

#include <gtest/gtest.h>

#include <boost/math/distributions/fisher_f.hpp>
#include <cmath>
#include <vector>

#include "analysis/generated.hpp"
#include "kinetics/analysis.hpp"
#include "kinetics/analysis/diagnostics.hpp"

namespace ka = kin::analysis;

namespace {

int runs_of(const std::vector<int>& signs) {
  int runs = 0;
  for (std::size_t i = 0; i < signs.size(); ++i) runs += i == 0 || signs[i] != signs[i - 1];
  return runs;
}

// P(R <= r) by counting the arrangements of n1 plus signs among n1 + n2 places.
double counted(int n1, int n2, int r) {
  const int n = n1 + n2;
  long total = 0, at_most = 0;
  for (unsigned mask = 0; mask < (1u << n); ++mask) {
    if (__builtin_popcount(mask) != n1) continue;
    std::vector<int> s(n);
    for (int i = 0; i < n; ++i) s[i] = (mask >> i) & 1;
    ++total;
    at_most += runs_of(s) <= r;
  }
  return static_cast<double>(at_most) / total;
}

TEST(Diagnostics, RunsTestIsExactForEveryCountUpToFourteen) {
  for (int n1 = 1; n1 <= 7; ++n1)
    for (int n2 = 1; n2 <= 7; ++n2) {
      // Arrangements with r runs: + first, then alternate blocks; build one with each r.
      for (int r = 2; r <= std::min(n1 + n2, 2 * std::min(n1, n2) + 1); ++r) {
        // A sequence of r runs starting with the more common sign, the rest in the last runs.
        std::vector<double> e;
        int a = n1, b = n2;
        const bool plus_first = n1 >= n2 || r % 2 == 0;
        int runs_left = r;
        bool plus = plus_first;
        while (runs_left > 0) {
          int& left = plus ? a : b;
          const int later_same = (runs_left - 1) / 2;  // runs of this sign still to come
          const int take = left - later_same;
          for (int k = 0; k < take; ++k) e.push_back(plus ? 1.0 : -1.0);
          left -= take;
          plus = !plus;
          --runs_left;
        }
        if (a != 0 || b != 0) continue;  // no such arrangement from this start
        const ka::RunsTest t = ka::runs_test(e);
        ASSERT_EQ(t.runs, r);
        ASSERT_TRUE(t.p_value);
        EXPECT_NEAR(*t.p_value, counted(t.positive, t.negative, r), 1e-12) << n1 << " " << n2 << " " << r;
      }
    }
}

TEST(Diagnostics, RunsTestLeavesOutZerosAndNeedsBothSigns) {
  const ka::RunsTest t = ka::runs_test(std::vector<double>{1, 0, 2, -1, 0, -3, 4});
  EXPECT_EQ(t.runs, 3);
  EXPECT_EQ(t.positive, 3);
  EXPECT_EQ(t.negative, 2);
  EXPECT_FALSE(ka::runs_test(std::vector<double>{1, 2, 3}).p_value);
  EXPECT_FALSE(ka::runs_test(std::vector<double>{}).p_value);
  // 2 runs in 10 of 5 and 5: 2 of the 252 arrangements.
  EXPECT_NEAR(*ka::runs_test(std::vector<double>{1, 1, 1, 1, 1, -1, -1, -1, -1, -1}).p_value, 2.0 / 252, 1e-15);
}

TEST(Diagnostics, LagOneAutocorrelationByItsDefinition) {
  const std::vector<double> e{1, 3, -2, 0.5, -1};
  double m = 0;
  for (double v : e) m += v / 5;
  double num = 0, den = 0;
  for (int i = 0; i < 5; ++i) den += (e[i] - m) * (e[i] - m);
  for (int i = 0; i < 4; ++i) num += (e[i] - m) * (e[i + 1] - m);
  EXPECT_NEAR(*ka::lag1_autocorrelation(e), num / den, 1e-15);
  EXPECT_FALSE(ka::lag1_autocorrelation(std::vector<double>{1, 2}));
  EXPECT_FALSE(ka::lag1_autocorrelation(std::vector<double>{2, 2, 2}));
}

// Three replicate curves at one S0 (and a fourth at another, unreplicated).
ka::Problem replicated(const char* truth, const std::vector<double>& p, const char* model, unsigned seed) {
  ka::Problem pb;
  pb.model = ka::find_model(model);
  const std::vector<double> t = ka::testing::times(12, 12);
  for (unsigned k = 0; k < 3; ++k) pb.curves.push_back(ka::testing::generated(truth, p, 100, 0, t, 0.3, seed + k));
  pb.curves.push_back(ka::testing::generated(truth, p, 60, 0, t, 0.3, seed + 9));
  return pb;
}

TEST(Diagnostics, LackOfFitFromReplicatesAgainstThePureErrorSummedHere) {
  ka::Options o = ka::testing::profiled();
  o.profiles = false;
  const ka::Problem pb = replicated("inactivation", {30, 12, 0.15}, "solkar", 40);
  const ka::Result r = ka::analyse(pb, o);
  ASSERT_TRUE(r.lack_of_fit);
  double pure = 0;
  for (std::size_t i = 0; i < pb.curves[0].t.size(); ++i) {
    const double m = (pb.curves[0].c[i] + pb.curves[1].c[i] + pb.curves[2].c[i]) / 3;
    for (int k = 0; k < 3; ++k) pure += std::pow(pb.curves[k].c[i] - m, 2);
  }
  const int pure_df = 12 * 2, lack_df = r.n - r.p - pure_df;
  EXPECT_NEAR(r.lack_of_fit->pure_error, pure, 1e-12 * pure);
  EXPECT_EQ(r.lack_of_fit->pure_df, pure_df);
  EXPECT_EQ(r.lack_of_fit->lack_df, lack_df);
  EXPECT_EQ(r.lack_of_fit->groups, 1);
  const double F = ((r.rss - pure) / lack_df) / (pure / pure_df);
  EXPECT_NEAR(r.lack_of_fit->F, F, 1e-9 * F);
  EXPECT_NEAR(r.lack_of_fit->p_value,
              boost::math::cdf(boost::math::complement(boost::math::fisher_f(lack_df, pure_df), F)), 1e-12);
  // The two-parameter law misses the inactivating enzyme; the law that made the curves does not.
  EXPECT_LT(r.lack_of_fit->p_value, 1e-4);
  const ka::Result right = ka::analyse(replicated("inactivation", {30, 12, 0.15}, "inactivation", 40), o);
  ASSERT_TRUE(right.lack_of_fit);
  EXPECT_GT(right.lack_of_fit->p_value, 0.01);
}

TEST(Diagnostics, NoLackOfFitWithoutReplicatesOrWithWeights) {
  ka::Options o = ka::testing::profiled();
  o.profiles = false;
  ka::Problem one = ka::testing::single("solkar", ka::testing::generated("solkar", {30, 12}, 100, 0,
                                                                           ka::testing::times(12, 12), 0.3, 2));
  EXPECT_FALSE(ka::analyse(one, o).lack_of_fit);
  ka::Problem weighted = replicated("solkar", {30, 12}, "solkar", 7);
  weighted.weighting = ka::Weighting::bisquare;
  EXPECT_FALSE(ka::analyse(weighted, o).lack_of_fit);
}

// A caller that shows no diagnostics leaves them out, and the fit is the same to the bit.
TEST(Diagnostics, LeftOutWhereNotAskedForWithTheSameFit) {
  ka::Options o = ka::testing::profiled();
  const ka::Problem pb = replicated("inactivation", {30, 12, 0.15}, "solkar", 40);
  const ka::Result with = ka::analyse(pb, o);
  o.diagnostics = false;
  const ka::Result without = ka::analyse(pb, o);
  ASSERT_TRUE(with.lack_of_fit && with.curves[0].runs_p);
  EXPECT_FALSE(without.lack_of_fit);
  for (const ka::CurveResult& c : without.curves) EXPECT_TRUE(!c.runs_p && !c.autocorrelation && c.runs == 0);
  EXPECT_EQ(without.rss, with.rss);
  ASSERT_EQ(without.parameters.size(), with.parameters.size());
  for (std::size_t j = 0; j < with.parameters.size(); ++j) {
    EXPECT_EQ(without.parameters[j].value, with.parameters[j].value);
    EXPECT_EQ(without.parameters[j].profile.lower, with.parameters[j].profile.lower);
    EXPECT_EQ(without.parameters[j].profile.upper, with.parameters[j].profile.upper);
  }
}

TEST(Diagnostics, TheRunsTestFlagsTheLawThatMissesTheCurveAndNotTheOneThatMadeIt) {
  // 30 curves of an inactivating enzyme: the two-parameter law's residuals run in long
  // stretches on most, the inactivation law's about as often as chance (5%).
  ka::Options o = ka::testing::profiled();
  o.profiles = false;
  int missed = 0, made = 0;
  const int reps = 30;
  for (int k = 0; k < reps; ++k) {
    const ka::Curve c = ka::testing::generated("inactivation", {30, 12, 0.2}, 100, 0, ka::testing::times(20, 12),
                                               0.2, static_cast<unsigned>(300 + k));
    const ka::Result wrong = ka::analyse(ka::testing::single("solkar", c), o);
    const ka::Result right = ka::analyse(ka::testing::single("inactivation", c), o);
    missed += wrong.curves[0].runs_p && *wrong.curves[0].runs_p < 0.05;
    made += right.curves[0].runs_p && *right.curves[0].runs_p < 0.05;
  }
  EXPECT_GT(missed, reps * 8 / 10);
  EXPECT_LT(made, reps * 2 / 10);
}

}  // namespace
