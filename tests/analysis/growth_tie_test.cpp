// The two growth laws on one curve: brelkan's KC X + S is KC (X0 + YLD S0) + (1 - YLD KC) S,
// so while YLD KC < 1 it is varso's KS + S rescaled and the two fit alike; at or above 1
// varso has no match and the two differ. Held against the laws integrated here.

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/generated.hpp"

namespace ka = kin::analysis;
using ka::testing::generated;
using ka::testing::profiled;
using ka::testing::single;
using ka::testing::times;

namespace {

// S(t) of dX/dt = Umax S X / D(S, X), dS/dt = -(1/YLD) dX/dt by classical Runge-Kutta.
template <class Denominator>
std::vector<double> integrated(Denominator D, double umax, double yld, double s0, double x0, const std::vector<double>& t) {
  std::vector<double> out;
  double S = s0, X = x0, now = 0;
  const double h = 1e-4;
  auto rate = [&](double s, double x) { return s > 0 ? umax * s * x / D(s, x) : 0.0; };
  for (double until : t) {
    while (now < until - 1e-12) {
      const double step = std::min(h, until - now);
      const double k1 = rate(S, X), k2 = rate(S - step / 2 * k1 / yld, X + step / 2 * k1);
      const double k3 = rate(S - step / 2 * k2 / yld, X + step / 2 * k2), k4 = rate(S - step * k3 / yld, X + step * k3);
      const double dx = step / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
      X += dx;
      S -= dx / yld;
      now += step;
    }
    out.push_back(S);
  }
  return out;
}

}  // namespace

TEST(GrowthTie, BelowOneVarsoIsBrelkanRescaledAndTheFitsTie) {
  const double kc = 0.5, yld = 0.6, umax = 0.3, s0 = 100, x0 = 10;
  const std::vector<double> t = times(20, 12);
  const std::vector<double> b =
      integrated([&](double s, double x) { return kc * x + s; }, umax, yld, s0, x0, t);
  const double a = 1 - yld * kc, ks = kc * (x0 + yld * s0) / a;
  const std::vector<double> v = integrated([&](double s, double) { return ks + s; }, umax / a, yld, s0, x0, t);
  for (std::size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(b[i], v[i], 1e-8 * s0) << t[i];

  const ka::Curve c = generated("brelkan", {kc, yld, umax}, s0, x0, t, 0.3);
  const ka::Result rb = ka::analyse(single("brelkan", c), profiled()), rv = ka::analyse(single("varso", c), profiled());
  EXPECT_NEAR(rv.rss / rb.rss, 1, 1e-6);
}

TEST(GrowthTie, AtOrAboveOneVarsoHasNoMatchAndTheFitsDiffer) {
  const double kc = 2.5, yld = 0.6, umax = 0.3, s0 = 100, x0 = 10;  // YLD KC = 1.5
  const std::vector<double> t = times(20, 30);
  const std::vector<double> b = integrated([&](double s, double x) { return kc * x + s; }, umax, yld, s0, x0, t);
  const ka::Curve c = generated("brelkan", {kc, yld, umax}, s0, x0, t, 0.05);
  for (std::size_t i = 0; i < t.size(); ++i) ASSERT_NEAR(c.c[i], b[i], 0.3) << "the law as integrated here";
  const ka::Result rb = ka::analyse(single("brelkan", c), profiled()), rv = ka::analyse(single("varso", c), profiled());
  EXPECT_GT(rv.rss, 2 * rb.rss) << rv.rss << " " << rb.rss;
}
