// Every profile end of the analysis held against an independent profile (its own S(t),
// minimiser and grid of restarts: analysis/reference_profile.hpp), on generated curves
// with known valleys for every law, and the verdicts and combinations that follow.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/generated.hpp"
#include "analysis/reference_checks.hpp"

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
    // Where even the apparent VM is open (the curve as nearly first order as zero order),
    // the rate at S0 is what it fixes: the initial rate, solved for VM.
    const double s0 = 2;
    out.push_back({"fadriel nearly linear VM open above", "fadriel", {nearly_linear(1)}, {0.06, 0.05, 0.0047}, {N, N, S},
                   {{"VM S0/(KM (1 + CI/KC) + S0)", {2, [ci, s0](const std::vector<double>& p, double v) {
                       return v * (p[1] * (1 + ci / p[0]) + s0) / s0;
                     }}}}});
    out.push_back({"querval nearly linear VM open above", "querval", {nearly_linear(1)}, {0.0269, 0.1448, 0.0094}, {},
                   {{"VM S0/(KM + S0 (1 + CI/KU))", {2, [ci, s0](const std::vector<double>& p, double v) {
                       return v * (p[1] + s0 * (1 + ci / p[0])) / s0;
                     }}}}});
  }
  // One of three low-conversion wells, alone.
  out.push_back({"solkar one low-conversion well", "solkar", {generated("solkar", {150, 20}, 85, 0, times(30, 1.0), 0.1, 3)},
                 {150, 20}, {S, S}, {{"Umax/KS", {1, [](const std::vector<double>& p, double v) { return v * p[0]; }}}}});
  // A first-order well whose rate constant is near one per time unit: a solve led along
  // the valley beyond where the parameters can be evaluated met the objective there, at a
  // ratio of one whatever the profile held, and made the constant's ends open.
  {
    std::vector<double> t;
    for (double minutes : {1.45, 2.9, 4.37, 5.85, 7.5, 8.98, 10.5, 12.0, 13.5, 15.0}) t.push_back(minutes / 60);
    out.push_back({"solkar first-order well", "solkar", {generated("solkar", {1e5, 1.04e5}, 86.5, 0, t, 0.9, 11)},
                   {1e5, 1.04e5}, {S, S}, {{"Umax/KS", {1, [](const std::vector<double>& p, double v) { return v * p[0]; }}}}});
  }
  // A short growth curve: the biomass hardly grows, YLD is open below.
  out.push_back({"varso short growth", "varso", {generated("varso", {40, 0.5, 0.3}, 100, 5, times(12, 1.5), 0.3, 5)},
                 {40, 0.5, 0.3}, {N, S, N}, {}});
  out.push_back({"brelkan growth", "brelkan", {generated("brelkan", {0.8, 0.5, 0.3}, 100, 5, times(25, 30), 1.0, 6)},
                 {0.8, 0.5, 0.3}, {D, D, D}, {}});
  // Seven points of a growth on a large S0: KC open below, YLD and Umax fixed. A product of
  // KC with YLD runs off along KC's own valley, which leaves the optimum by KC alone while
  // the product's path (solved for YLD) bends away from it: YLD^2/KC is open above.
  {
    ka::Curve c = listed({28, 52, 72, 81, 95, 119, 151},
                         {9371.3253, 8008.9945, 6511.1031, 6033.2149, 4892.3456, 2688.3159, 225.61142}, 10200);
    c.second = 20.9;
    out.push_back({"brelkan KC open below", "brelkan", {c}, {6, 0.007, 0.011}, {S, D, D}, {}});
  }
  return out;
}

const std::vector<Case>& all_cases() {
  static const std::vector<Case> c = cases();
  return c;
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
  std::vector<std::vector<double>> centres{cs.truth, optimum};
  ref::every_end(r, fit, centres, cs.verdicts);
  for (const Expected& e : cs.combinations) ref::listed_combination(r, fit, centres, e.expression, e.held);
  std::vector<std::string> checked;
  for (const Expected& e : cs.combinations) checked.push_back(e.expression);
  ref::listed_products(r, fit, centres, checked);
  // Only closed combinations are listed, and the expected ones are all that are.
  for (const ka::Combination& c : r.combinations) EXPECT_TRUE(c.interval.lower && c.interval.upper) << c.expression;
  ref::print(cs.name, r);
}

INSTANTIATE_TEST_SUITE_P(Cases, IntervalEnds, ::testing::Range<std::size_t>(0, all_cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           std::string name;
                           for (char ch : all_cases()[info.param].name)
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

}  // namespace
