// Combinations listed by a fit without profiles (linearised intervals) where a parameter
// runs off: none may move along the run-off parameter's direction, which the data do not
// fix. A growth curve without saturation (KS -> 0) listed Umax/KS with a closed interval
// (its value wherever the solve stopped on the plateau: 3.7E12 in one build, 4.7E12 in
// another); the test's own law and RSS show the plateau reaching far beyond it.

#include <gtest/gtest.h>

#include <boost/math/distributions/fisher_f.hpp>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/generated.hpp"

namespace ka = kin::analysis;

namespace {

// The growth law's S(t) by bisection in long double on v = ln(S0/S), this test's own:
// (1 + Q) ln(XB/X0) + Q v = Umax t, Q = KS YLD/(X0 + YLD S0).
double varso_S(double ks, double yld, double umax, double s0, double x0, double t) {
  const long double q = static_cast<long double>(ks) * yld / (x0 + static_cast<long double>(yld) * s0);
  auto f = [&](long double v) {
    return (1 + q) * std::log1p(yld * s0 * -std::expm1(-v) / x0) + q * v - static_cast<long double>(umax) * t;
  };
  long double lo = 0, hi = 1;
  while (f(hi) < 0 && hi < 1e4L) hi *= 2;
  for (int i = 0; i < 200; ++i) (f(0.5L * (lo + hi)) < 0 ? lo : hi) = 0.5L * (lo + hi);
  return static_cast<double>(s0 * std::exp(-0.5L * (lo + hi)));
}

// The exponent of `name` in a listed product such as "YLD^2*Umax^2/KC".
double exponent_of(const std::string& expression, const std::string& name) {
  double e = 0, sign = 1;
  std::string factor;
  auto take = [&] {
    const auto hat = factor.find('^');
    if (factor.substr(0, hat) == name) e += sign * (hat == std::string::npos ? 1 : std::stod(factor.substr(hat + 1)));
    factor.clear();
  };
  for (const char ch : expression) {
    if (ch == '*' || ch == '/') {
      take();
      if (ch == '/') sign = -1;
    } else {
      factor += ch;
    }
  }
  take();
  return e;
}

}  // namespace

TEST(LinearCombinations, NoneMovesAlongAParameterThatRunsOff) {
  // A generated benchmark curve (varso, S0 100, X0 10, 2% noise) whose best fit has no
  // saturation: KS runs to 0.
  const std::vector<double> t{0.0998016, 0.1996031, 0.2994047, 0.3992062, 0.4990078, 0.5988093, 0.6986109,
                              0.7984124, 0.8982140, 0.9980155, 1.0978171, 1.1976186, 1.2974202, 1.3972217,
                              1.4970233, 1.5968248, 1.6966264, 1.7964279, 1.8962295, 1.9960310, 2.0958326};
  const std::vector<double> c{97.36779, 95.66328, 92.37181, 87.36509, 86.60650, 83.93210, 78.75514,
                              71.50096, 66.67538, 67.72089, 62.44162, 58.11376, 53.70345, 50.46145,
                              44.41262, 38.81375, 33.92815, 26.71951, 17.52207, 12.97526, 6.77488};
  const double s0 = 100, x0 = 10;
  ka::Curve curve;
  curve.t = t;
  curve.c = c;
  curve.s0 = s0;
  curve.second = x0;
  curve.label = "no saturation";
  ka::Options o;
  o.programs_result = false;
  o.profiles = false;
  const ka::Result r = ka::analyse(ka::testing::single("varso", curve), o);
  ASSERT_EQ(r.termination, ka::Termination::converged) << r.message;
  const double ks = r.parameters[0].value, yld = r.parameters[1].value, umax = r.parameters[2].value;
  ASSERT_NE(r.parameters[0].verdict, ka::Verdict::determined);
  ASSERT_LT(ks, 1e-6);  // run off towards 0
  // KS a thousand times smaller, the rest held: the test's own RSS stays under the
  // threshold at the level, so every listed combination must hold its value there too.
  const int dof = r.n - r.p;
  const double threshold = r.rss * (1 + boost::math::quantile(boost::math::fisher_f_distribution<double>(1, dof), 0.95) / dof);
  const double factor = 1e-3;
  double rss = 0;
  for (std::size_t i = 0; i < t.size(); ++i) rss += std::pow(c[i] - varso_S(ks * factor, yld, umax, s0, x0, t[i]), 2);
  ASSERT_LT(rss, threshold);
  for (const ka::Combination& k : r.combinations) {
    ASSERT_TRUE(k.interval.lower && k.interval.upper) << k.expression;
    const double there = k.value * std::pow(factor, exponent_of(k.expression, "KS"));
    EXPECT_TRUE(there >= *k.interval.lower && there <= *k.interval.upper)
        << k.expression << " = " << there << " at a point as good as the optimum, outside [" << *k.interval.lower << ", "
        << *k.interval.upper << "]";
  }
}

TEST(LinearCombinations, OneAlongTheFixedDirectionsStaysListed) {
  // First-order decay (KS far above S0): KS and Umax run off together; Umax/KS, the
  // first-order rate constant, is what the curve fixes, and is listed near its truth.
  const ka::Curve c = ka::testing::generated("solkar", {1e5, 1e4}, 100, 0, ka::testing::times(20, 30), 0.3, 7);
  ka::Options o;
  o.programs_result = false;
  o.profiles = false;
  const ka::Result r = ka::analyse(ka::testing::single("solkar", c), o);
  ASSERT_EQ(r.termination, ka::Termination::converged) << r.message;
  ASSERT_NE(r.parameters[0].verdict, ka::Verdict::determined);
  bool listed = false;
  for (const ka::Combination& k : r.combinations)
    if (exponent_of(k.expression, "Umax") == 1 && exponent_of(k.expression, "KS") == -1) {
      listed = true;
      EXPECT_NEAR(k.value, 0.1, 0.01);
      EXPECT_TRUE(k.interval.lower && k.interval.upper && *k.interval.lower < 0.1 && *k.interval.upper > 0.1);
    }
  EXPECT_TRUE(listed);
}
