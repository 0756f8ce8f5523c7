// Estimates that run off to a limit of their law, and standard errors that would mislead.
//
// The curves are built so that the optimum must run off: a decline whose log slows down
// (two exponentials) has its best saturation law at first order, a decline that speeds
// up its best at zero order, a saturating curve with no inhibition its best substrate
// inhibition constant at infinity.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>

#include "analysis/generated.hpp"
#include "kinetics/analysis/limits.hpp"

namespace ka = kin::analysis;
using ka::testing::generated;
using ka::testing::param;
using ka::testing::profiled;
using ka::testing::single;
using ka::testing::times;

namespace {

// Observations of `shape` at n times up to `last`, with seeded noise of sd `noise`.
template <class Shape>
ka::Curve shaped(Shape shape, double s0, double second, int n, double last, double noise, unsigned seed = 3) {
  ka::Curve c;
  c.label = "shaped";
  c.s0 = s0;
  c.second = second;
  c.t = times(n, last);
  std::mt19937 rng(seed);
  std::normal_distribution<double> gauss(0, noise);
  for (double t : c.t) c.c.push_back(shape(t) + (noise > 0 ? gauss(rng) : 0));
  return c;
}

struct LimitCase {
  std::string name;
  std::string model;
  ka::Curve curve;
  std::vector<std::pair<std::string, ka::Limit>> limits;  // the parameters that run off
  std::string words;                                       // in the first one's limiting words
};

std::vector<LimitCase> limit_cases() {
  auto slowing = [](double t) { return 50 * std::exp(-0.5 * t) + 50 * std::exp(-0.3 * t); };
  auto speeding = [](double t) { return 100 - 2 * t - 0.05 * t * t; };
  return {
      {"solkar_first_order", "solkar", shaped(slowing, 100, 0, 20, 4, 0.05),
       {{"KS", ka::Limit::infinity}, {"Umax", ka::Limit::infinity}}, "first order"},
      {"querval_zero_order", "querval", shaped(speeding, 100, 5, 20, 20, 0.05), {{"KM", ka::Limit::zero}}, "zero order"},
      // A saturation curve: no inhibition shows. (A sigmoid curve is not one: there the
      // lowest valley has substrate inhibition dominating the rate, KI -> 0.)
      {"pivraxen_no_inhibition", "pivraxen", generated("solkar", {30, 5}, 100, 0, times(20, 30), 0.05, 1),
       {{"KI", ka::Limit::infinity}}, "no substrate inhibition"},
  };
}

class Limits : public ::testing::TestWithParam<LimitCase> {};

}  // namespace

TEST_P(Limits, RunOffEstimatesAreLimitsWithoutStandardErrors) {
  const LimitCase& lc = GetParam();
  const ka::Result r = ka::analyse(single(lc.model.c_str(), lc.curve), profiled());
  ASSERT_NE(r.termination, ka::Termination::failed) << r.message;
  for (const auto& p : r.parameters) {
    ka::Limit expected = ka::Limit::none;
    for (const auto& [name, limit] : lc.limits)
      if (name == p.name) expected = limit;
    EXPECT_EQ(p.limit, expected) << p.name << " = " << p.value;
    if (expected == ka::Limit::none) continue;
    EXPECT_FALSE(p.se) << p.name;
    EXPECT_FALSE(p.se_reason.empty()) << p.name;
  }
  EXPECT_NE(param(r, lc.limits[0].first).limiting.find(lc.words), std::string::npos)
      << param(r, lc.limits[0].first).limiting;
}

INSTANTIATE_TEST_SUITE_P(Cases, Limits, ::testing::ValuesIn(limit_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(Limits, DeterminedAndHardButFiniteEstimatesAreNoLimits) {
  // Every parameter determined; and a constant 30 times S0 whose profile is open above
  // but whose estimate the data still feel (the optimum did not run off).
  // Alternating errors do not bend the curve, so the optimum stays near the truth.
  ka::Curve hard = generated("solkar", {3000, 600}, 100, 0, times(16, 1.6));
  for (std::size_t i = 0; i < hard.c.size(); ++i) hard.c[i] += i % 2 ? 0.02 : -0.02;
  for (const ka::Curve& c : {generated("solkar", {30, 5}, 100, 0, times(25, 30), 0.5), hard}) {
    const ka::Result r = ka::analyse(single("solkar", c), profiled());
    for (const auto& p : r.parameters) {
      EXPECT_EQ(p.limit, ka::Limit::none) << p.name << " = " << p.value;
      EXPECT_TRUE(p.se) << p.name;
    }
  }
}

// The words of the inhibition constants where KM runs off to zero: at zero order a
// competitive inhibitor (through KM (1 + CI/KC)) cannot show, whatever KC does, and KM and KC
// to zero together leave only the apparent KM; an uncompetitive one still shows.
TEST(Limits, AnInhibitorsWordsAgreeWithTheZeroOrderBesideThem) {
  using L = ka::Limit;
  struct Row {
    const char* model;
    std::vector<L> limits;  // programs' order: KC or KU, KM, VM
    int j;
    const char* words;
  };
  const std::vector<Row> rows = {
      {"fadriel", {L::infinity, L::zero, L::none}, 0, "a competitive inhibitor cannot show where the curve is zero order"},
      {"fadriel", {L::infinity, L::zero, L::none}, 1, "the curve is zero order (the enzyme is saturated)"},
      {"fadriel", {L::zero, L::zero, L::none}, 0, "only the apparent KM, KM (1 + CI/KC), shows"},
      {"fadriel", {L::zero, L::zero, L::none}, 1, "only the apparent KM, KM (1 + CI/KC), shows"},
      {"fadriel", {L::infinity, L::none, L::none}, 0, "no inhibition shows"},
      {"querval", {L::infinity, L::zero, L::none}, 0, "no inhibition shows"},
  };
  for (const Row& row : rows) {
    const ka::ModelInfo& model = *ka::find_model(row.model);
    EXPECT_EQ(ka::limiting_words(model, row.j, row.limits[row.j], row.limits), row.words)
        << row.model << " " << model.parameters[row.j];
  }
}

// ---- Standard errors, against a linearised covariance computed here ----

namespace {

// The enzyme laws integrated: a ln(S0/S) + b (S0 - S) + c (S0^2 - S^2) = V t, solved for
// S by bisection on ln S; the coefficients of each law at its parameters and CI.
struct Coefficients {
  double a, b, c, v;
};

Coefficients coefficients(const std::string& model, const std::vector<double>& p, double ci) {
  if (model == "solkar") return {p[0], 1, 0, p[1]};
  if (model == "pivraxen") return {p[0], 1, 1 / (2 * p[1]), p[2]};
  if (model == "querval") return {p[1], 1 + ci / p[0], 0, p[2]};
  return {p[1] * (1 + ci / p[0]), 1, 0, p[2]};  // fadriel
}

double integrated(const Coefficients& k, double s0, double t) {
  double lo = std::log(s0) - 800, hi = std::log(s0);
  for (int i = 0; i < 200; ++i) {
    const double y = 0.5 * (lo + hi), S = std::exp(y);
    const double g = k.a * (std::log(s0) - y) + k.b * (s0 - S) + k.c * (s0 * s0 - S * S) - k.v * t;
    (g > 0 ? lo : hi) = y;
  }
  return std::exp(0.5 * (lo + hi));
}

// Residuals of curves that share every parameter.
std::vector<double> residuals(const std::string& model, const std::vector<double>& p,
                              const std::vector<ka::Curve>& curves) {
  std::vector<double> e;
  for (const ka::Curve& c : curves) {
    const Coefficients k = coefficients(model, p, c.second);
    for (std::size_t i = 0; i < c.t.size(); ++i) e.push_back(c.c[i] - integrated(k, c.s0, c.t[i]));
  }
  return e;
}

double rss_at(const std::string& model, const std::vector<double>& p, const std::vector<ka::Curve>& curves) {
  double rss = 0;
  for (double v : residuals(model, p, curves)) rss += v * v;
  return rss;
}

// Standard errors of the natural parameters: s2 (J'J)^-1 with J by central differences,
// over the first `free` parameters (the others held).
std::vector<double> linearised_se(const std::string& model, const std::vector<double>& p,
                                  const std::vector<ka::Curve>& curves, int free = -1) {
  const std::vector<double> e = residuals(model, p, curves);
  const int n = static_cast<int>(e.size()), np = free < 0 ? static_cast<int>(p.size()) : free;
  Eigen::MatrixXd J(n, np);
  for (int j = 0; j < np; ++j) {
    std::vector<double> up = p, down = p;
    const double h = 1e-5 * p[j];
    up[j] += h;
    down[j] -= h;
    const std::vector<double> eu = residuals(model, up, curves), ed = residuals(model, down, curves);
    for (int i = 0; i < n; ++i) J(i, j) = (eu[i] - ed[i]) / (2 * h);
  }
  double rss = 0;
  for (double v : e) rss += v * v;
  const Eigen::MatrixXd cov = (rss / (n - np)) * (J.transpose() * J).inverse();
  std::vector<double> se;
  for (int j = 0; j < np; ++j) se.push_back(std::sqrt(cov(j, j)));
  return se;
}

std::vector<double> values(const ka::Result& r) {
  std::vector<double> v;
  for (const auto& p : r.parameters) v.push_back(p.value);
  return v;
}

}  // namespace

TEST(StandardErrors, PrintedOnesAgreeWithAnIndependentLinearisedCovariance) {
  ka::Problem joint;
  joint.model = ka::find_model("fadriel");
  joint.curves = {generated("fadriel", {4, 30, 10}, 100, 0, times(15, 12), 0.3, 1),
                  generated("fadriel", {4, 30, 10}, 100, 8, times(15, 12), 0.3, 2)};
  const std::vector<std::pair<std::string, ka::Problem>> cases = {
      {"solkar", single("solkar", generated("solkar", {30, 5}, 100, 0, times(25, 30), 0.5))},
      {"pivraxen", single("pivraxen", generated("pivraxen", {50, 100, 25}, 200, 0, times(30, 30), 0.3))},
      {"fadriel", joint}};
  for (const auto& [model, pb] : cases) {
    const ka::Result r = ka::analyse(pb, profiled());
    const std::vector<double> se = linearised_se(model, values(r), pb.curves);
    for (std::size_t j = 0; j < r.parameters.size(); ++j) {
      ASSERT_TRUE(r.parameters[j].se) << model << " " << r.parameters[j].name;
      EXPECT_NEAR(*r.parameters[j].se / se[j], 1, 1e-4) << model << " " << r.parameters[j].name;
    }
  }
}

TEST(StandardErrors, NoneWhereTheyWouldDependOnWhereAlongAValleyTheOptimumStopped) {
  // A control and an inhibited curve both first order (their log slowing down): KM and VM
  // run off together, and the inhibition constant is fixed only through their ratio.
  auto slowing = [](double k) {
    return [k](double t) { return 50 * std::exp(-1.6 * k * t) + 50 * std::exp(-0.6 * k * t); };
  };
  ka::Problem pb;
  pb.model = ka::find_model("fadriel");
  pb.curves = {shaped(slowing(0.1), 100, 0, 12, 6, 0.05, 1), shaped(slowing(0.05), 100, 5, 12, 6, 0.05, 2)};
  const ka::Result r = ka::analyse(pb, profiled());
  ASSERT_EQ(param(r, "KM").limit, ka::Limit::infinity);
  const ka::ParameterResult& kc = param(r, "KC");
  EXPECT_EQ(kc.limit, ka::Limit::none);
  EXPECT_FALSE(kc.se);
  EXPECT_NE(kc.se_reason.find("valley"), std::string::npos) << kc.se_reason;
  // The reason holds: at the limit (KM held far off, the law first order) and at a point
  // of the same valley where KM is back at 1E+04 x S0, with the same RSS to 1% of the
  // threshold's rise (0.2 RSS here), the linearised SE of KC differs several times over.
  const double ratio = param(r, "VM").value / param(r, "KM").value;
  const std::vector<double> at_limit = {kc.value, 1e12, 1e12 * ratio}, back = {kc.value, 1e6, 1e6 * ratio};
  const double limit_se = linearised_se("fadriel", at_limit, pb.curves, 1)[0];
  const double valley_se = linearised_se("fadriel", back, pb.curves)[0];
  EXPECT_NEAR(rss_at("fadriel", back, pb.curves), r.rss, 0.002 * r.rss);
  EXPECT_GT(std::max(limit_se / valley_se, valley_se / limit_se), 2) << limit_se << " " << valley_se;
}

TEST(StandardErrors, AnSEBesideAStronglyAsymmetricProfileIsMarkedUnfair) {
  ka::Curve hard = generated("solkar", {3000, 600}, 100, 0, times(16, 1.6));
  for (std::size_t i = 0; i < hard.c.size(); ++i) hard.c[i] += i % 2 ? 0.02 : -0.02;
  const ka::Result open = ka::analyse(single("solkar", hard), profiled());
  for (const auto& p : open.parameters) {
    ASSERT_TRUE(p.se) << p.name;
    EXPECT_FALSE(p.se_fair) << p.name;
  }
  const ka::Result fair = ka::analyse(single("solkar", generated("solkar", {30, 5}, 100, 0, times(25, 30), 0.5)), profiled());
  for (const auto& p : fair.parameters) EXPECT_TRUE(p.se_fair) << p.name;
}
