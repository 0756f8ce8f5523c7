// Profile ends where a constant runs to an edge along the profile (KS to 0 or to
// infinity as the profiled parameter moves), checked against a profile computed here:
// S(t) by bisection on the integrated rate equation, the other parameters by a grid over
// many decades refined by golden sections, sharing no code with the analysis. At the end
// the analysis reports the profile must reach the threshold, and halfway to it (in log)
// stay below: an end found next to the estimate is a start that led a solve astray.

#include <gtest/gtest.h>

#include <boost/math/distributions/fisher_f.hpp>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "analysis/generated.hpp"
#include "kinetics/analysis.hpp"

namespace ka = kin::analysis;

namespace {

// The root in y = ln S of a zero function falling in y, on (ln S0 - 800, ln S0].
double root(const std::function<double(double y)>& F, double s0) {
  double hi = std::log(s0), lo = hi - 800;
  if (!(F(hi) < 0)) return s0;
  if (!(F(lo) > 0)) return 0;
  for (int i = 0; i < 200 && hi - lo > 1e-15 * std::fabs(hi); ++i) {
    const double mid = 0.5 * (lo + hi);
    (F(mid) > 0 ? lo : hi) = mid;
  }
  return std::exp(0.5 * (lo + hi));
}

// KS ln(S0/S) + (S0 - S) = Umax tau.
double saturation(double ks, double umax, double s0, double tau) {
  return root([&](double y) { return ks * (std::log(s0) - y) + (s0 - std::exp(y)) - umax * tau; }, s0);
}

using Model = std::function<double(double a, double b, double held, double s0, double t)>;

double rss(const Model& m, double a, double b, double held, const ka::Curve& c) {
  double sum = 0;
  for (std::size_t i = 0; i < c.t.size(); ++i) {
    const double e = c.c[i] - m(a, b, held, c.s0, c.t[i]);
    sum += e * e;
  }
  return sum;
}

// The least RSS over one free log-parameter: a grid over [lo, hi], then golden sections.
double min_1d(const std::function<double(double)>& f, double lo, double hi, int grid = 240) {
  double best = INFINITY, at = lo;
  const double h = (hi - lo) / grid;
  for (int k = 0; k <= grid; ++k) {
    const double v = f(lo + k * h);
    if (v < best) best = v, at = lo + k * h;
  }
  double a = at - h, b = at + h;
  const double r = 0.5 * (std::sqrt(5.0) - 1);
  double x1 = b - r * (b - a), x2 = a + r * (b - a), f1 = f(x1), f2 = f(x2);
  for (int i = 0; i < 80; ++i) {
    if (f1 < f2) {
      b = x2, x2 = x1, f2 = f1, x1 = b - r * (b - a), f1 = f(x1);
    } else {
      a = x1, x1 = x2, f1 = f2, x2 = a + r * (b - a), f2 = f(x2);
    }
  }
  return std::min({best, f1, f2});
}

// The profile at a held value: the least RSS over the two others (or one, with b fixed).
double profile_2d(const Model& m, double held, const ka::Curve& c, double lo, double hi) {
  // The inner minimum over log b for each log a, then over log a.
  auto inner = [&](double la) {
    return min_1d([&](double lb) { return rss(m, std::exp(la), std::exp(lb), held, c); }, lo, hi, 40);
  };
  return min_1d(inner, lo, hi, 40);
}

// The 95% profile threshold RSS (1 + F(0.95; 1, n - p)/(n - p)).
double threshold(const ka::Result& r) {
  const boost::math::fisher_f f(1, r.n - r.p);
  return r.rss * (1 + boost::math::quantile(f, 0.95) / (r.n - r.p));
}

ka::Curve csv_curve(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  ka::Curve c;
  bool header = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (!header) {
      header = true;
      continue;
    }
    std::istringstream s(line);
    double t, v;
    char comma;
    s >> t >> comma >> v;
    if (t == 0) {
      c.s0 = v;
      continue;
    }
    c.t.push_back(t);
    c.c.push_back(v);
  }
  return c;
}

// The analysis's end, and the point halfway to it in log from the estimate.
struct End {
  double estimate, end;
  double halfway() const { return std::sqrt(estimate * end); }
};

TEST(ProfileEnds, UmaxAtLowConversionWhereKSFollowsItDown) {
  // Far below KS only Umax/KS is seen; lowering Umax takes KS down with it until the
  // curvature shows: the lower end lies a decade below the estimate, not next to it.
  ka::Curve c = csv_curve(std::string(KIN_SOURCE_DIR) + "/examples/kinetics/enzyme_low_conversion.csv");
  c.label = "low";
  const ka::Result r = ka::analyse(ka::testing::single("solkar", c), ka::testing::profiled());
  ASSERT_TRUE(r.parameters[1].profile.lower);
  const End e{r.parameters[1].value, *r.parameters[1].profile.lower};
  const Model solkar = [](double ks, double, double umax, double s0, double t) { return saturation(ks, umax, s0, t); };
  auto g = [&](double umax) {
    return min_1d([&](double lk) { return rss(solkar, std::exp(lk), 0, umax, c); }, std::log(1e-3), std::log(1e9));
  };
  const double T = threshold(r);
  EXPECT_NEAR(g(e.end) / T, 1.0, 2e-3) << e.end;
  EXPECT_LT(g(e.halfway()), T) << e.halfway();
}

TEST(ProfileEnds, KinactWhereKSRunsToZeroAlongTheProfile) {
  // Raising kinact takes KS to 0 (the zero-order law) before the threshold is reached.
  const ka::Curve c = ka::testing::generated("inactivation", {30, 12, 0.15}, 100, 0, ka::testing::times(20, 12), 0.5, 4);
  const ka::Result r = ka::analyse(ka::testing::single("inactivation", c), ka::testing::profiled());
  ASSERT_TRUE(r.parameters[2].profile.upper);
  const End e{r.parameters[2].value, *r.parameters[2].profile.upper};
  const Model inactivation = [](double ks, double umax, double k, double s0, double t) {
    return saturation(ks, umax, s0, -std::expm1(-k * t) / k);
  };
  const double T = threshold(r);
  EXPECT_NEAR(profile_2d(inactivation, e.end, c, std::log(1e-6), std::log(1e8)) / T, 1.0, 2e-3) << e.end;
  EXPECT_LT(profile_2d(inactivation, e.halfway(), c, std::log(1e-6), std::log(1e8)), T) << e.halfway();
}

}  // namespace
