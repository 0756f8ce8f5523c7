// A profile whose inner fits follow a valley out to where the log-parameters are held
// (THETA_LIMIT): the rise that the limit makes there is no crossing. Held against the
// test's own independent profile beyond the limit (analysis/reference_profile.hpp).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/generated.hpp"
#include "analysis/nelder_mead.hpp"
#include "analysis/reference_checks.hpp"

namespace ka = kin::analysis;
namespace ref = kin::analysis::reference;

namespace {

// Seeded brelkan curve (KC 0.89, YLD 0.19, Umax 0.23 per hour, S0 100, X0 14.5481, noise 1)
// to 32% conversion.
ka::Curve low_conversion_growth() {
  ka::Curve c;
  c.label = "g018";
  c.s0 = 100;
  c.second = 14.5481;
  for (int i = 1; i <= 20; ++i) c.t.push_back(0.0900705655 * i);
  c.c = {98.8134279, 97.2359244, 96.3493662, 93.4381895, 94.2985868, 90.5284313, 88.6350658,
         89.3720636, 85.8129063, 84.8643538, 82.2840329, 81.3974439, 80.2752751, 76.104136,
         76.7149167, 74.2717284, 74.7352138, 73.613378,  70.3667423, 68.6611578};
  return c;
}

// The brelkan law's S(t) in long double, whose range holds a yield far beyond any double:
// the root u = ln(S0/S) of ln(1 + YLD (S0 - S)/X0) + KC YLD u = Umax t by bisection, with
// KC YLD and YLD given by their logarithms.
long double brelkan_S(long double log_kcy, long double log_yld, long double umax, long double s0, long double x0,
                      long double t) {
  const long double kcy = std::exp(log_kcy), yld = std::exp(log_yld);
  auto f = [&](long double u) { return std::log1p(yld * s0 * -std::expm1(-u) / x0) + kcy * u - umax * t; };
  long double lo = 0, hi = 1;
  while (f(hi) < 0) hi *= 2;
  for (int i = 0; i < 200; ++i) (f(0.5L * (lo + hi)) < 0 ? lo : hi) = 0.5L * (lo + hi);
  return s0 * std::exp(-0.5L * (lo + hi));
}

// Umax's profile at u: the least RSS over KC and YLD, by the tests' own Nelder-Mead in
// (ln KC YLD, ln YLD) from a point of the valley.
double umax_profile(const ka::Curve& c, double u, double log_kcy, double log_yld, double* yld_at = nullptr) {
  auto rss = [&](const std::vector<double>& x) {
    long double s = 0;
    for (std::size_t i = 0; i < c.t.size(); ++i) {
      const long double e = c.c[i] - brelkan_S(x[0], x[1], u, c.s0, c.second, c.t[i]);
      s += e * e;
    }
    return static_cast<double>(s);
  };
  const std::vector<double> x = ka::testing::nelder_mead(rss, {log_kcy, log_yld});
  if (yld_at) *yld_at = x[1];
  return rss(x);
}

}  // namespace

// Umax's profile follows the valley where YLD runs off to infinity and KC to 0 (KC YLD
// near e^10.5), ln YLD growing about as Umax times the first time: YLD e^636 at Umax
// 8000, beyond the limit e^600, and beyond any double (e^1580) at 20000. The inner fits
// stopped first at YLD e^355, where the law's slope in KC overflowed, then at the limit
// itself, and the profile rose at each: Umax < 7398, then < 12500 per hour at the 95%
// level, where the profile stays under the threshold, its rise slowing.
TEST(LimitEnds, AValleyPastTheLimitLeavesTheEndOpen) {
  const ka::Curve c = low_conversion_growth();
  const ka::Result r = ka::analyse(ka::testing::single("brelkan", c), ka::testing::profiled());
  ASSERT_NE(r.termination, ka::Termination::failed) << r.message;
  // The thresholds follow from the optimum's RSS: the reference finds none lower.
  const ref::Fit fit{"brelkan", {c}};
  std::vector<double> optimum;
  for (const ka::ParameterResult& p : r.parameters) optimum.push_back(p.value);
  EXPECT_NEAR(fit.rss(optimum), r.rss, 1e-9 * r.rss);
  const ref::Profile whole{fit, ref::nothing(), 3};
  EXPECT_GE(whole.at(0, {optimum, {0.89, 0.19, 0.23}}), r.rss * (1 - 1e-7));
  // The law here against the reference's at the optimum.
  for (std::size_t i = 0; i < c.t.size(); ++i) {
    const double S = static_cast<double>(
        brelkan_S(std::log(optimum[0] * optimum[1]), std::log(optimum[1]), optimum[2], c.s0, c.second, c.t[i]));
    EXPECT_NEAR(S, ref::concentration("brelkan", optimum.data(), c.s0, c.second, c.t[i]), 1e-11 * c.s0);
  }
  const ka::ParameterResult& umax = ka::testing::param(r, "Umax");
  const double T = ref::level_threshold(r), T_crit = ref::rsscrit_threshold(r);
  double log_yld = 0;
  const double at_8000 = umax_profile(c, 8000, 10.5, 636, &log_yld);
  EXPECT_GT(log_yld, 600) << "the valley's ln YLD at Umax 8000";
  const double at_20000 = umax_profile(c, 20000, 11, 0.0791 * 20000 + 3.1, &log_yld);
  EXPECT_LT(at_8000, at_20000);
  EXPECT_LT(at_20000, T) << "the profile at Umax 20000";
  EXPECT_TRUE(!umax.profile.upper || *umax.profile.upper > 20000) << "Umax closed at " << *umax.profile.upper;
  EXPECT_TRUE(!umax.profile_rsscrit.upper || *umax.profile_rsscrit.upper > 20000)
      << "Umax closed at " << *umax.profile_rsscrit.upper << " at RSSCRIT " << T_crit;
}
