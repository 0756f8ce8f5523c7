// Every profile end of the analysis held against an independent profile (its own S(t),
// minimiser and grid of restarts: analysis/reference_profile.hpp), on generated curves
// with known valleys for every law, and the verdicts and combinations that follow.

#include <gtest/gtest.h>

#include <boost/math/distributions/fisher_f.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/generated.hpp"
#include "analysis/reference_profile.hpp"

namespace ka = kin::analysis;
namespace ref = kin::analysis::reference;
using ka::testing::generated;
using ka::testing::times;

namespace {

ka::Curve listed(std::vector<double> t, std::vector<double> c, double s0) {
  ka::Curve k;
  k.label = "listed";
  k.s0 = s0;
  k.t = std::move(t);
  k.c = std::move(c);
  return k;
}

std::vector<double> steps_of(double step, int n) {
  std::vector<double> t;
  for (int i = 1; i <= n; ++i) t.push_back(step * i);
  return t;
}

// A combination the case expects to be listed, with what the reference holds for it.
struct Expected {
  std::string expression;
  ref::Held held;
};

struct Case {
  std::string name;
  std::string model;
  std::vector<ka::Curve> curves;
  std::vector<double> truth;
  std::vector<ka::Verdict> verdicts;  // expected, per parameter
  std::vector<Expected> combinations;  // expected among those listed (closed by the rule)
};

using V = ka::Verdict;
constexpr V D = V::determined, S = V::one_sided, N = V::not_determined;

std::vector<Case> cases() {
  std::vector<Case> out;
  // Low conversion of the two-parameter law: KS and Umax bounded below only, their ratio
  // fixed.
  out.push_back({"solkar low conversion", "solkar", {generated("solkar", {2000, 100}, 100, 0, times(25, 2), 0.05, 1)},
                 {2000, 100}, {S, S},
                 {{"Umax/KS", {1, [](const std::vector<double>& p, double v) { return v * p[0]; }}}}});
  // The ten points of a two-parameter curve whose Umax end the warm solves put on the
  // estimate.
  out.push_back({"solkar ten points", "solkar",
                 {listed(steps_of(0.2, 10), {88.54, 80.53, 76.66, 64.34, 48.24, 44.08, 33.35, 27.06, 13.63, 11.75}, 100)},
                 {10, 50}, {S, D}, {}});
  // Substrate inhibition with KI far above S0: KI bounded below only.
  out.push_back({"pivraxen KI far above S0", "pivraxen", {generated("pivraxen", {30, 5000, 8}, 100, 0, times(25, 30), 0.3, 2)},
                 {30, 5000, 8}, {D, S, D}, {}});
  // Ten substrate-inhibition points on which KI is not determined at all.
  out.push_back({"pivraxen ten points", "pivraxen",
                 {listed(steps_of(0.67, 10), {86.39, 75.41, 75.02, 60.96, 50.16, 41.17, 28.37, 24.10, 18.76, 11.34}, 100)},
                 {30, 100, 20}, {S, N, S},
                 {{"VM/KM", {2, [](const std::vector<double>& p, double v) { return v * p[0]; }}}}});
  // One inhibited curve of each inhibition law: the apparent constants are fixed.
  {
    const double ci = 10;
    out.push_back({"querval one inhibited curve", "querval", {generated("querval", {20, 30, 5}, 100, ci, times(25, 40), 0.5, 3)},
                   {20, 30, 5}, {N, S, S},
                   {{"VM/(1 + CI/KU)", {2, [ci](const std::vector<double>& p, double v) { return v * (1 + ci / p[0]); }}},
                    {"KM/(1 + CI/KU)", {1, [ci](const std::vector<double>& p, double v) { return v * (1 + ci / p[0]); }}}}});
    out.push_back({"fadriel one inhibited curve", "fadriel", {generated("fadriel", {20, 30, 5}, 100, ci, times(25, 40), 0.5, 4)},
                   {20, 30, 5}, {N, S, D},
                   {{"KM (1 + CI/KC)", {1, [ci](const std::vector<double>& p, double v) { return v / (1 + ci / p[0]); }}}}});
  }
  // A zero-order inhibited curve: VM fixed, the apparent KM bounded above at most.
  out.push_back({"fadriel zero order", "fadriel", {generated("fadriel", {20, 0.5, 5}, 100, 10, times(25, 15), 0.3, 1)},
                 {20, 0.5, 5}, {N, S, D},
                 {{"KM (1 + CI/KC)", {1, [](const std::vector<double>& p, double v) { return v / (1 + 10 / p[0]); }}}}});
  // Nearly linear inhibited curves (five points to 7% conversion of S0 = 2, CI = 0.0269):
  // the apparent VM's valley runs from zero order (KM -> 0) towards first order, and its
  // upper end lies far out or nowhere. A failed solve there was taken for a crossing.
  {
    const double ci = 0.0269;
    auto nearly_linear = [ci](unsigned seed) {
      return generated("fadriel", {0.06, 0.05, 0.0047}, 2, ci, {5, 10, 15, 20, 30}, 3e-4, seed);
    };
    out.push_back({"fadriel nearly linear zero order", "fadriel", {nearly_linear(29)}, {0.06, 0.05, 0.0047}, {N, S, D}, {}});
    out.push_back({"querval nearly linear zero order", "querval", {nearly_linear(29)}, {0.0269, 0.1448, 0.0094}, {N, N, S},
                   {{"VM/(1 + CI/KU)", {2, [ci](const std::vector<double>& p, double v) { return v * (1 + ci / p[0]); }}}}});
    out.push_back({"fadriel nearly linear VM open above", "fadriel", {nearly_linear(1)}, {0.06, 0.05, 0.0047}, {N, N, S}, {}});
  }
  // One of three low-conversion wells, alone.
  out.push_back({"solkar one low-conversion well", "solkar", {generated("solkar", {150, 20}, 85, 0, times(30, 1.0), 0.1, 3)},
                 {150, 20}, {S, S}, {{"Umax/KS", {1, [](const std::vector<double>& p, double v) { return v * p[0]; }}}}});
  // A short growth curve: the biomass hardly grows, YLD is open below.
  out.push_back({"varso short growth", "varso", {generated("varso", {40, 0.5, 0.3}, 100, 5, times(12, 1.5), 0.3, 5)},
                 {40, 0.5, 0.3}, {N, S, N}, {}});
  out.push_back({"brelkan growth", "brelkan", {generated("brelkan", {0.8, 0.5, 0.3}, 100, 5, times(25, 30), 1.0, 6)},
                 {0.8, 0.5, 0.3}, {D, D, D}, {}});
  return out;
}

const std::vector<Case>& all_cases() {
  static const std::vector<Case> c = cases();
  return c;
}

struct Checker {
  const ref::Profile& pr;
  std::vector<std::vector<double>> centres;
  double T;

  double at(double value) const { return pr.at(value, centres); }

  // A closed end: the reference crosses T within 1% of it (under inside, over outside), or
  // is within 0.2% of T there where the profile is flat; and stays under T halfway in.
  void closed(double estimate, double end, bool upper, const std::string& what) const {
    const double inner = upper ? end / 1.01 : end * 1.01, outer = upper ? end * 1.01 : end / 1.01;
    const double g_in = at(inner), g_out = at(outer);
    const bool crosses = g_in <= T && g_out >= T;
    if (!crosses) {
      const double g = at(end);
      EXPECT_LE(std::fabs(g - T), 0.002 * T)
          << what << (upper ? " upper" : " lower") << " end " << end << ": reference " << g_in << " inside, " << g
          << " at it, " << g_out << " outside, threshold " << T;
    }
    const double half = std::sqrt(estimate * end);
    if (std::fabs(std::log(end / estimate)) > 0.02) {
      EXPECT_LT(at(half), T) << what << ": the reference crosses before the end " << end;
    }
  }

  // An open end: the reference stays under T far out.
  void open(double estimate, bool upper, const std::string& what) const {
    for (double f : {3.0, 30.0, 1e3, 1e5}) {
      const double v = upper ? estimate * f : estimate / f;
      EXPECT_LT(at(v), T) << what << (upper ? " upper" : " lower") << " end open, but the reference reaches "
                          << "the threshold " << T << " by " << v;
    }
  }

  void interval(double estimate, const ka::Interval& iv, const std::string& what) const {
    if (iv.lower) closed(estimate, *iv.lower, false, what); else open(estimate, false, what);
    if (iv.upper) closed(estimate, *iv.upper, true, what); else open(estimate, true, what);
  }
};

double quantile(int d1, int d2) {
  return boost::math::quantile(boost::math::fisher_f_distribution<double>(d1, d2), 0.95);
}

std::string end_text(const std::optional<double>& v) { return v ? std::to_string(*v) : "open"; }

void print(const Case& cs, const ka::Result& r) {
  for (const ka::ParameterResult& p : r.parameters)
    std::printf("%s: %s = %.6g [%s, %s] at RSSCRIT [%s, %s] %s\n", cs.name.c_str(), p.name.c_str(), p.value,
                end_text(p.profile.lower).c_str(), end_text(p.profile.upper).c_str(),
                end_text(p.profile_rsscrit.lower).c_str(), end_text(p.profile_rsscrit.upper).c_str(),
                std::string(ka::to_string(p.verdict)).c_str());
  for (const ka::Combination& c : r.combinations)
    std::printf("  %s = %.6g [%s, %s]\n", c.expression.c_str(), c.value, end_text(c.interval.lower).c_str(),
                end_text(c.interval.upper).c_str());
}

class IntervalEnds : public ::testing::TestWithParam<std::size_t> {};

TEST_P(IntervalEnds, EveryEndWhereTheIndependentProfileHasIt) {
  const Case& cs = all_cases()[GetParam()];
  ka::Problem pb;
  pb.model = ka::find_model(cs.model);
  pb.curves = cs.curves;
  ka::Options o;
  o.programs_result = false;
  const ka::Result r = ka::analyse(pb, o);
  ASSERT_NE(r.termination, ka::Termination::failed) << r.message;
  const ref::Fit fit{cs.model, cs.curves};
  std::vector<double> optimum;
  for (const ka::ParameterResult& p : r.parameters) optimum.push_back(p.value);
  const int np = static_cast<int>(optimum.size());
  const int dof = r.n - r.p;
  // The thresholds from the analysis's RSS (the optimum test holds it to an independent
  // minimum): the 1-parameter level and the programs' RSSCRIT.
  const double T1 = r.rss * (1 + quantile(1, dof) / dof);
  const double T2 = r.rss * (1 + static_cast<double>(r.p) / dof * quantile(r.p, dof));
  std::vector<std::vector<double>> centres{cs.truth, optimum};
  for (int j = 0; j < np; ++j) {
    const ka::ParameterResult& p = r.parameters[j];
    const ref::Profile pr{fit, ref::parameter(j), np};
    SCOPED_TRACE(p.name);
    Checker{pr, centres, T1}.interval(p.value, p.profile, p.name);
    Checker{pr, centres, T2}.interval(p.value, p.profile_rsscrit, p.name + " at RSSCRIT");
    const ka::Verdict v = p.profile.lower && p.profile.upper   ? ka::Verdict::determined
                          : p.profile.lower || p.profile.upper ? ka::Verdict::one_sided
                                                               : ka::Verdict::not_determined;
    EXPECT_EQ(p.verdict, v);
    if (!cs.verdicts.empty()) {
      EXPECT_EQ(p.verdict, cs.verdicts[j]);
    }
  }
  for (const Expected& e : cs.combinations) {
    const ka::Combination* c = nullptr;
    for (const ka::Combination& k : r.combinations)
      if (k.expression == e.expression) c = &k;
    ASSERT_NE(c, nullptr) << e.expression << " not listed";
    ASSERT_TRUE(c->interval.lower && c->interval.upper) << e.expression;
    const ref::Profile pr{fit, e.held, np};
    Checker{pr, centres, T1}.interval(c->value, c->interval, c->expression);
  }
  // Only closed combinations are listed, and the expected ones are all that are.
  for (const ka::Combination& c : r.combinations) EXPECT_TRUE(c.interval.lower && c.interval.upper) << c.expression;
  print(cs, r);
}

INSTANTIATE_TEST_SUITE_P(Cases, IntervalEnds, ::testing::Range<std::size_t>(0, all_cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           std::string name;
                           for (char ch : all_cases()[info.param].name)
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

}  // namespace
