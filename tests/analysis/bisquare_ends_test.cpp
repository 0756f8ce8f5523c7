// The intervals of bisquare fits, held against the reference's own reading of the
// objective: the weights recomputed from the residuals at the reported optimum (w =
// (1 - u^2)^2, u = r/(6 mean|r|) per curve, 0 beyond |u| = 1), the optimum held against a
// Nelder-Mead search of the bisquare-weighted sum from several starts, and the weighted
// least-squares problem with those weights held profiled by the independent profile.

#include <gtest/gtest.h>

#include <random>

#include "analysis/generated.hpp"
#include "analysis/nelder_mead.hpp"
#include "analysis/reference_checks.hpp"

namespace ka = kin::analysis;
namespace ref = kin::analysis::reference;
using ka::testing::generated;
using ka::testing::times;

namespace {

using V = ka::Verdict;
constexpr V D = V::determined, S = V::one_sided, N = V::not_determined;

// Each observation's bisquare weight at p, curve by curve.
std::vector<double> bisquare_weights(const ref::Fit& fit, const std::vector<double>& p) {
  const std::vector<double> e = fit.residuals(p);
  std::vector<double> w;
  std::size_t b = 0;
  for (const ka::Curve& c : fit.curves) {
    double mean = 0;
    for (std::size_t i = 0; i < c.t.size(); ++i) mean += std::fabs(e[b + i]) / c.t.size();
    for (std::size_t i = 0; i < c.t.size(); ++i) {
      const double u = mean > 0 ? e[b + i] / (6 * mean) : 0;
      w.push_back(std::fabs(u) > 1 ? 0 : (1 - u * u) * (1 - u * u));
    }
    b += c.t.size();
  }
  return w;
}

double wss(const ref::Fit& fit, const std::vector<double>& p) {
  const std::vector<double> e = fit.residuals(p), w = bisquare_weights(fit, p);
  double s = 0;
  for (std::size_t i = 0; i < e.size(); ++i) s += w[i] * e[i] * e[i];
  return std::isfinite(s) ? s : INFINITY;
}

// Two observations of each curve moved far off, one up and one down.
ka::Curve with_outliers(ka::Curve c, double by, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> at(0, c.t.size() - 1);
  const std::size_t up = at(rng);
  std::size_t down = at(rng);
  if (down == up) down = (up + 1) % c.t.size();
  c.c[up] += by;
  c.c[down] -= by;
  return c;
}

std::vector<ref::FitCase> cases() {
  std::vector<ref::FitCase> out;
  out.push_back({"solkar", "solkar", {with_outliers(generated("solkar", {30, 5}, 100, 0, times(20, 30), 0.5, 31), 6, 32)},
                 {}, {30, 5}, {D, D}});
  // Two outliers near the top of a substrate-inhibition curve: KM and VM run off together
  // (the curve's start only fixes KI*VM), VM bounded below.
  out.push_back({"pivraxen", "pivraxen",
                 {with_outliers(generated("pivraxen", {20, 150, 25}, 300, 0, times(30, 20), 2.0, 33), 25, 34)}, {},
                 {20, 150, 25}, {N, S, S},
                 {{"KI*VM", {2, [](const std::vector<double>& p, double v) { return v / p[1]; }}}}});
  // Far below KS the weighted problem has the two-parameter law's valley: one-sided ends.
  out.push_back({"solkar low conversion", "solkar",
                 {with_outliers(generated("solkar", {2000, 100}, 100, 0, times(25, 2), 0.05, 35), 0.6, 36)}, {},
                 {2000, 100}, {S, S},
                 {{"Umax/KS", {1, [](const std::vector<double>& p, double v) { return v * p[0]; }}}}});
  // Jointly, each curve with its own BSCALE and its own Umax.
  out.push_back({"solkar Umax per curve", "solkar",
                 {with_outliers(generated("solkar", {30, 20}, 100, 0, times(20, 8), 0.3, 37, "a"), 4, 38),
                  with_outliers(generated("solkar", {30, 12}, 40, 0, times(20, 6), 0.3, 39, "b"), 4, 40)},
                 {true, false}, {30, 20, 12}, {D, D, D}});
  // Zero order to the end with no loss of activity: KS and kinact run off to 0, and
  // kinact's walk doubles out to the law's limit before it brackets its RSSCRIT crossing.
  {
    ka::Curve c;
    c.label = "zero order";
    c.s0 = 37.983143376;
    for (int i = 1; i <= 24; ++i) c.t.push_back(0.0046237341248 * i);
    c.c = {37.6371509467, 36.8646382627, 35.4234226876, 33.2983150365, 31.5849913059, 29.1578011383,
           26.6522499973, 24.6254772283, 22.4954638967, 19.8502962152, 17.3971160799, 15.2789512894,
           12.6324915716, 10.170814041,  7.89980707251, 6.39295241211, 4.02886587012, 2.61881831443,
           2.00490911385, 1.50331750556, 0.610820983074, 1.04664189004, 0.777197465792, 0.841548318985};
    out.push_back({"inactivation zero order", "inactivation", {c}, {}, {0.5, 380, 0.1}, {S, D, S}});
  }
  return out;
}

const std::vector<ref::FitCase>& all_cases() {
  static const std::vector<ref::FitCase> c = cases();
  return c;
}

class BisquareEnds : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BisquareEnds, EveryEndWhereTheWeightedProfileHasIt) {
  const ref::FitCase& cs = all_cases()[GetParam()];
  ka::Options o;
  o.programs_result = false;
  const ka::Result r = ka::analyse(ref::problem_of(cs, ka::Weighting::bisquare), o);
  ASSERT_NE(r.termination, ka::Termination::failed) << r.message;
  const ref::Fit plain{cs.model, cs.curves, cs.shared};
  const std::vector<double> optimum = ref::estimates(r);
  ASSERT_EQ(static_cast<int>(optimum.size()), plain.np());
  EXPECT_NEAR(wss(plain, optimum), r.rss, 1e-9 * r.rss) << "the objective as stated, at the optimum";
  // The optimum against Nelder-Mead from it, from the truth and from either side of it.
  auto f = [&](const std::vector<double>& theta) {
    std::vector<double> p;
    for (double v : theta) p.push_back(std::exp(v));
    return wss(plain, p);
  };
  std::vector<std::vector<double>> starts(4);
  for (std::size_t j = 0; j < optimum.size(); ++j) {
    starts[0].push_back(std::log(optimum[j]));
    starts[1].push_back(std::log(cs.truth[j]));
    starts[2].push_back(std::log(cs.truth[j]) + (j % 2 ? -0.7 : 0.7));
    starts[3].push_back(std::log(cs.truth[j]) + (j % 2 ? 0.7 : -0.7));
  }
  double best = INFINITY;
  for (const auto& s : starts) best = std::min(best, f(ka::testing::nelder_mead(f, s)));
  EXPECT_GE(best, r.rss * (1 - 1e-5)) << "Nelder-Mead finds a lower bisquare-weighted sum";
  // The weighted problem with the weights held at the optimum's.
  const ref::Fit held{cs.model, cs.curves, cs.shared, bisquare_weights(plain, optimum)};
  const std::vector<std::vector<double>> centres{cs.truth, optimum};
  // The weighted problem's own minimum lies a little below the WSS at the bisquare optimum
  // (which is no fixed point of the reweighting); the thresholds are the WSS's.
  ref::optimum_is_minimum(r, held, centres, 1e-2);
  ref::every_end(r, held, centres, cs.verdicts);
  for (const auto& [expression, k] : cs.combinations) ref::listed_combination(r, held, centres, expression, k);
  for (const ka::Combination& c : r.combinations) EXPECT_TRUE(c.interval.lower && c.interval.upper) << c.expression;
  ref::print(cs.name, r);
}

INSTANTIATE_TEST_SUITE_P(Cases, BisquareEnds, ::testing::Range<std::size_t>(0, all_cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return ref::case_name(all_cases()[info.param].name);
                         });

}  // namespace
