// The two laws beyond the programs' (enzyme inactivation, product inhibition): S(t) and
// its derivatives against the rate laws integrated here step by step, the truth recovered
// from exact curves, the profile intervals' coverage over noisy ones, and the F test's
// boundary reference against its rejection rate on curves of the simpler law.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <random>

#include "analysis/generated.hpp"
#include "kinetics/analysis.hpp"
#include "kinetics/analysis/curve_eval.hpp"
#include "kinetics/analysis/saturation_variants.hpp"

namespace ka = kin::analysis;

namespace {

using Rate = std::function<double(double S, double t)>;

// S at each time by the classical Runge-Kutta scheme on dS/dt = rate(S, t), steps of h at most.
std::vector<double> integrated(const Rate& rate, double s0, const std::vector<double>& times, double h = 1e-3) {
  std::vector<double> out;
  double S = s0, t = 0;
  for (double target : times) {
    while (t < target) {
      const double dt = std::min(h, target - t);
      const double k1 = rate(S, t), k2 = rate(S + dt / 2 * k1, t + dt / 2), k3 = rate(S + dt / 2 * k2, t + dt / 2),
                   k4 = rate(S + dt * k3, t + dt);
      S += dt / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
      t += dt;
    }
    out.push_back(S);
  }
  return out;
}

Rate inactivation(double ks, double umax, double k) {
  return [=](double S, double t) { return -umax * std::exp(-k * t) * S / (ks + S); };
}

Rate product(double ks, double umax, double kp, double s0) {
  return [=](double S, double) { return -umax * S / (ks * (1 + (s0 - S) / kp) + S); };
}

struct Case {
  const char* model;
  std::vector<double> p;
  double s0;
};

Rate rate_of(const Case& c) {
  if (std::string(c.model) == "inactivation") return inactivation(c.p[0], c.p[1], c.p[2]);
  return product(c.p[0], c.p[1], c.p[2], c.s0);
}

// Regimes: slow and fast inactivation, kinact at rounding level, KS far above S0; product
// inhibition weak, with KP near KS (a -> 0) and below it (a < 0, no two-parameter law).
const Case CASES[] = {
    {"inactivation", {30, 12, 0.05}, 100},  {"inactivation", {30, 12, 0.8}, 100},
    {"inactivation", {30, 12, 1e-9}, 100},  {"inactivation", {2000, 300, 0.3}, 100},
    {"product-inhibition", {30, 12, 500}, 100}, {"product-inhibition", {30, 12, 30.5}, 100},
    {"product-inhibition", {30, 12, 29.5}, 100}, {"product-inhibition", {30, 12, 3}, 100},
};

const std::vector<double> TIMES{0.25, 1, 2.5, 4, 6, 9, 14};

TEST(SaturationVariants, SOfTMatchesTheRateLawIntegratedStepByStep) {
  for (const Case& c : CASES) {
    const std::vector<double> S = ka::concentrations(*ka::find_model(c.model), c.p, c.s0, 0, TIMES);
    const std::vector<double> ref = integrated(rate_of(c), c.s0, TIMES);
    for (std::size_t i = 0; i < TIMES.size(); ++i)
      EXPECT_NEAR(S[i], ref[i], 1e-9 * c.s0) << c.model << " " << c.p[2] << " t " << TIMES[i];
  }
}

TEST(SaturationVariants, DerivativesMatchCentralDifferencesOnBothBranches) {
  for (const Case& c : CASES) {
    const ka::ModelInfo& m = *ka::find_model(c.model);
    std::vector<double> S(TIMES.size()), dS(TIMES.size() * ka::MAX_NP);
    ka::evaluate_curve(m, c.p.data(), c.s0, 0, TIMES, {}, S.data(), dS.data());
    for (int j = 0; j < 3; ++j) {
      std::vector<double> up = c.p, down = c.p;
      const double h = 1e-5 * c.p[j];
      up[j] += h;
      down[j] -= h;
      const std::vector<double> Su = ka::concentrations(m, up, c.s0, 0, TIMES);
      const std::vector<double> Sd = ka::concentrations(m, down, c.s0, 0, TIMES);
      for (std::size_t i = 0; i < TIMES.size(); ++i) {
        const double fd = (Su[i] - Sd[i]) / (2 * h);
        EXPECT_NEAR(dS[i * ka::MAX_NP + j], fd, 1e-6 * (1 + std::fabs(fd)) + 1e-9 * c.s0 / h)
            << c.model << " p" << j << "=" << c.p[j] << " t " << TIMES[i];
      }
    }
  }
}

TEST(SaturationVariants, InactivationTimeToRoundingEitherSideOfTheSeries) {
  // Against long double with expm1l: just below and above the switch to the closed form,
  // and far from it.
  for (double x : {1e-12, 1e-5, 0.0099999, 0.099999, 0.100001, 0.3, 5.0, 60.0, 800.0}) {
    const double t = 7.0, k = x / t;
    const long double kl = k, tl = t;
    const long double tau = -std::expm1l(-kl * tl) / kl;
    const long double slope = (kl * tl * std::exp(-kl * tl) + std::expm1l(-kl * tl)) / (kl * kl);
    EXPECT_NEAR(ka::inactivation_time(k, t) / static_cast<double>(tau), 1.0, 1e-14) << x;
    // The closed form of the slope loses about eps/x to cancellation.
    EXPECT_NEAR(ka::inactivation_time_slope(k, t) / static_cast<double>(slope), 1.0, 1e-15 + 4e-16 / x) << x;
  }
  EXPECT_EQ(ka::inactivation_time(0, 3), 3.0);
  EXPECT_EQ(ka::inactivation_time_slope(0, 3), -4.5);
}

// Exact curves integrated here (not by the law's own S(t)), fitted by the analysis.
ka::Curve exact_curve(const Rate& rate, double s0, std::vector<double> t, const std::string& label) {
  ka::Curve c;
  c.label = label;
  c.s0 = s0;
  c.c = integrated(rate, s0, t, 2e-4);
  c.t = std::move(t);
  return c;
}

void expect_recovered(const ka::Result& r, const std::vector<double>& truth, double tol) {
  ASSERT_EQ(r.termination, ka::Termination::converged) << r.message;
  ASSERT_EQ(r.parameters.size(), truth.size());
  for (std::size_t j = 0; j < truth.size(); ++j)
    EXPECT_NEAR(r.parameters[j].value / truth[j], 1.0, tol) << r.parameters[j].name;
}

TEST(SaturationVariants, ExactCurvesGiveTheTruthBack) {
  const std::vector<double> t = ka::testing::times(15, 12);
  {  // inactivation: one curve holds all three constants
    ka::Problem pb;
    pb.model = ka::find_model("inactivation");
    pb.curves = {exact_curve(inactivation(30, 12, 0.15), 100, t, "one")};
    expect_recovered(ka::analyse(pb, ka::testing::profiled()), {30, 12, 0.15}, 1e-6);
  }
  {  // product inhibition: curves at three S0, fitted jointly
    ka::Problem pb;
    pb.model = ka::find_model("product-inhibition");
    for (double s0 : {40.0, 100.0, 250.0}) pb.curves.push_back(exact_curve(product(30, 12, 60, s0), s0, t, "s0"));
    expect_recovered(ka::analyse(pb, ka::testing::profiled()), {30, 12, 60}, 1e-6);
  }
}

// The value of a power product such as "Umax^2/KS" or "Umax*KP/KS" at named values.
double product_value(const std::string& expression, const std::map<std::string, double>& at) {
  double v = 1;
  int sign = 1;
  std::size_t i = 0;
  while (i < expression.size()) {
    const std::size_t end = expression.find_first_of("*/", i);
    const std::string factor = expression.substr(i, end == std::string::npos ? std::string::npos : end - i);
    const std::size_t hat = factor.find('^');
    const double power = hat == std::string::npos ? 1 : std::stod(factor.substr(hat + 1));
    v *= std::pow(at.at(factor.substr(0, hat)), sign * power);
    if (end == std::string::npos) break;
    sign = expression[end] == '/' ? -1 : 1;
    i = end + 1;
  }
  return v;
}

TEST(SaturationVariants, OneCurveCannotPartKPFromKS) {
  // On one curve the product law is the two-parameter law in K'/a and Umax/a: KS and KP
  // run off together, and the verdicts say so.
  ka::Problem pb = ka::testing::single(
      "product-inhibition",
      ka::testing::generated("product-inhibition", {30, 12, 60}, 100, 0, ka::testing::times(15, 12), 0.2, 3));
  const ka::Result r = ka::analyse(pb, ka::testing::profiled());
  ASSERT_EQ(r.parameters.size(), 3u);
  EXPECT_NE(r.parameters[0].verdict, ka::Verdict::determined);
  EXPECT_NE(r.parameters[2].verdict, ka::Verdict::determined);
  // A point far along the same valley (found by an independent search; its RSS checked
  // here by integrating the rate law step by step) lies under every threshold: whatever
  // is listed as determined must hold its value too. Umax^2/KS is 8 there, where its
  // profile once was said to end at 4.79.
  const std::map<std::string, double> far{{"KS", 13.955465576}, {"Umax", 10.566159407}, {"KP", 24.438643854}};
  const ka::Curve& c = pb.curves[0];
  const std::vector<double> S = integrated(product(far.at("KS"), far.at("Umax"), far.at("KP"), c.s0), c.s0, c.t, 1e-4);
  double rss = 0;
  for (std::size_t i = 0; i < S.size(); ++i) rss += (c.c[i] - S[i]) * (c.c[i] - S[i]);
  ASSERT_LT(rss, r.rss * (1 + 1e-6));
  for (const ka::Combination& k : r.combinations) {
    ASSERT_TRUE(k.interval.lower && k.interval.upper) << k.expression;
    const double v = product_value(k.expression, far);
    EXPECT_TRUE(*k.interval.lower <= v && v <= *k.interval.upper)
        << k.expression << " = " << v << " on the valley, outside [" << *k.interval.lower << ", " << *k.interval.upper << "]";
  }
}

// The share of noisy curves whose 95% profile interval of parameter j holds the truth.
double coverage(const std::function<ka::Problem(unsigned seed)>& problem, int j, double truth, int reps) {
  int covered = 0;
  for (int k = 0; k < reps; ++k) {
    const ka::Result r = ka::analyse(problem(static_cast<unsigned>(k + 1)), ka::testing::profiled());
    const ka::Interval& in = r.parameters.at(j).profile;
    if ((!in.lower || *in.lower <= truth) && (!in.upper || truth <= *in.upper)) ++covered;
  }
  return static_cast<double>(covered) / reps;
}

TEST(SaturationVariants, ProfileIntervalsCoverTheTruthAtAboutTheNominalRate) {
  // 200 curves each: the binomial spread of the rate at 95% is 1.5 points.
  const std::vector<double> t = ka::testing::times(20, 12);
  const double kinact = coverage(
      [&](unsigned seed) {
        return ka::testing::single("inactivation", ka::testing::generated("inactivation", {30, 12, 0.15}, 100, 0, t,
                                                                          0.5, seed));
      },
      2, 0.15, 200);
  EXPECT_GT(kinact, 0.91);
  EXPECT_LT(kinact, 0.99);
  const double kp = coverage(
      [&](unsigned seed) {
        ka::Problem pb;
        pb.model = ka::find_model("product-inhibition");
        for (double s0 : {40.0, 100.0, 250.0})
          pb.curves.push_back(ka::testing::generated("product-inhibition", {30, 12, 60}, s0, 0, t, 0.5,
                                                     seed * 7 + static_cast<unsigned>(s0)));
        return pb;
      },
      2, 60, 200);
  EXPECT_GT(kp, 0.91);
  EXPECT_LT(kp, 0.99);
}

TEST(SaturationVariants, BoundaryReferenceHoldsTheTestAtItsLevel) {
  // Curves of the two-parameter law: kinact = 0 is true. The boundary mixture rejects at
  // about 5% at the 5% level; the plain F reference would reject at about half that.
  const std::vector<double> t = ka::testing::times(20, 12);
  const int reps = 600;
  int rejected = 0, plain_rejected = 0;
  for (int k = 0; k < reps; ++k) {
    const ka::Curve c = ka::testing::generated("solkar", {30, 12}, 100, 0, t, 0.5, static_cast<unsigned>(1000 + k));
    ka::Options o = ka::testing::profiled();
    o.profiles = false;
    const ka::Result simple = ka::analyse(ka::testing::single("solkar", c), o);
    const ka::Result rich = ka::analyse(ka::testing::single("inactivation", c), o);
    const ka::FTest b = ka::extra_sum_of_squares(simple.rss, simple.p, rich.rss, rich.p, rich.n, true);
    const ka::FTest plain = ka::extra_sum_of_squares(simple.rss, simple.p, rich.rss, rich.p, rich.n);
    EXPECT_TRUE(b.F == 0 ? b.p_value == 1 : std::fabs(b.p_value - plain.p_value / 2) < 1e-15);
    rejected += b.p_value < 0.05;
    plain_rejected += plain.p_value < 0.05;
  }
  const double rate = static_cast<double>(rejected) / reps;
  EXPECT_GT(rate, 0.03) << plain_rejected;
  EXPECT_LT(rate, 0.075) << plain_rejected;
}

}  // namespace
