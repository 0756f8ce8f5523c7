// The intervals of joint fits, parameters shared and per curve, held against the
// independent profile of the joint sum of squares (reference_profile.hpp): a shared KS
// with a rate per curve, a control and an inhibited curve sharing every constant, and an
// inhibited curve whose own VM hides KU, three curves where substrate inhibition ran off.

#include <gtest/gtest.h>

#include "analysis/generated.hpp"
#include "analysis/reference_checks.hpp"

namespace ka = kin::analysis;
namespace ref = kin::analysis::reference;
using ka::testing::generated;
using ka::testing::times;

namespace {

using V = ka::Verdict;
constexpr V D = V::determined, S = V::one_sided, N = V::not_determined;

std::vector<ref::FitCase> cases() {
  std::vector<ref::FitCase> out;
  // Two starting concentrations, each curve its own Umax (its own amount of enzyme), KS
  // common: every parameter fixed.
  out.push_back({"solkar Umax per curve",
                 "solkar",
                 {generated("solkar", {30, 20}, 100, 0, times(20, 8), 0.3, 21, "a"),
                  generated("solkar", {30, 12}, 40, 0, times(20, 6), 0.3, 22, "b")},
                 {true, false},
                 {30, 20, 12},
                 {D, D, D}});
  // The same far below KS: each curve fixes only its own Umax/KS, so KS and both rates run
  // off together; the two first-order constants are listed, the second as the rates' ratio.
  out.push_back({"solkar Umax per curve low conversion",
                 "solkar",
                 {generated("solkar", {2000, 100}, 100, 0, times(20, 2), 0.05, 23, "a"),
                  generated("solkar", {2000, 60}, 40, 0, times(20, 2), 0.05, 24, "b")},
                 {true, false},
                 {2000, 100, 60},
                 {S, S, S},
                 {{"Umax[b]/Umax[a]", {2, [](const std::vector<double>& p, double v) { return v * p[1]; }}},
                  {"Umax[b]/KS", {2, [](const std::vector<double>& p, double v) { return v * p[0]; }}}}});
  // A control and an inhibited curve of the competitive law, every constant shared.
  out.push_back({"fadriel control and inhibited",
                 "fadriel",
                 {generated("fadriel", {5, 20, 5}, 100, 0, times(20, 30), 0.5, 25, "control"),
                  generated("fadriel", {5, 20, 5}, 100, 10, times(20, 40), 0.5, 26, "inhibited")},
                 {},
                 {5, 20, 5},
                 {D, D, D}});
  // The same at a few percent conversion, five points a curve: KM not determined, KC
  // bounded above and VM below.
  out.push_back({"fadriel control and inhibited low conversion",
                 "fadriel",
                 {generated("fadriel", {0.06, 100, 0.24}, 2, 0, times(5, 30), 0.0006, 29, "control"),
                  generated("fadriel", {0.06, 100, 0.24}, 2, 0.0269, times(5, 30), 0.0006, 30, "inhibited")},
                 {},
                 {0.06, 100, 0.24},
                 {S, N, S}});
  // The uncompetitive law with VM per curve: the inhibited curve's own VM takes up
  // 1 + CI/KU in its rate, but its apparent KM, KM/(1 + CI/KU), still parts KU from the
  // control's KM.
  out.push_back({"querval VM per curve",
                 "querval",
                 {generated("querval", {10, 20, 5}, 100, 0, times(20, 30), 0.5, 27, "control"),
                  generated("querval", {10, 20, 5}, 100, 10, times(20, 40), 0.5, 28, "inhibited")},
                 {true, true, false},
                 {10, 20, 5, 5},
                 {D, D, D, D}});
  // Three starting concentrations whose enzyme slowly loses activity, fitted with substrate
  // inhibition: KI runs off to infinity at the optimum, but below it in VM/KM a narrow
  // valley of finite KI opens at once (KI falls from far above S0 to 0 as KM and VM run off
  // together), under the threshold well beyond where the branch of KI at infinity crosses it.
  // The reference is restarted from KI a decade apart as well.
  {
    std::vector<ka::Curve> wells;
    for (const auto& [s0, seed] : {std::pair{85.0, 10u}, {130.0, 11u}, {161.0, 12u}})
      wells.push_back(generated("inactivation", {77, 3, 0.04}, s0, 0, times(10, 15), 1.7, seed, std::to_string(s0)));
    std::vector<std::vector<double>> starts;
    for (double ki : {1.0, 10.0, 100.0, 1e3, 1e4}) starts.push_back({77, ki, 3});
    out.push_back({"pivraxen three curves KI run off",
                   "pivraxen",
                   wells,
                   {},
                   {},
                   {},
                   {{"VM/KM", {0, [](const std::vector<double>& p, double v) { return p[2] / v; }}}},
                   starts});
  }
  return out;
}

const std::vector<ref::FitCase>& all_cases() {
  static const std::vector<ref::FitCase> c = cases();
  return c;
}

class JointEnds : public ::testing::TestWithParam<std::size_t> {};

TEST_P(JointEnds, EveryEndWhereTheIndependentProfileHasIt) { ref::check_fit_case(all_cases()[GetParam()]); }

INSTANTIATE_TEST_SUITE_P(Cases, JointEnds, ::testing::Range<std::size_t>(0, all_cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return ref::case_name(all_cases()[info.param].name);
                         });

}  // namespace
