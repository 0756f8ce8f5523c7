// The intervals of the two laws the companion adds to the programs' six, held against the
// independent profile (reference_profile.hpp, whose S(t) is itself held here against a
// Runge-Kutta integration of each rate law): no loss of activity (kinact -> 0), no
// inhibition by the product (KP -> infinity), ordinary curves that fix every constant, and
// KP below KS, where the curve is no longer the two-parameter law's.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "analysis/generated.hpp"
#include "analysis/reference_checks.hpp"

namespace ka = kin::analysis;
namespace ref = kin::analysis::reference;
using ka::testing::generated;
using ka::testing::times;

namespace {

// -dS/dt of each law, at time t and concentration S.
double rate(const std::string& law, const std::vector<double>& p, double s0, double t, double S) {
  if (law == "inactivation") return p[1] * std::exp(-p[2] * t) * S / (p[0] + S);
  return p[1] * S / (p[0] * (1 + (s0 - S) / p[2]) + S);
}

// S(t) by classical Runge-Kutta with 20000 steps.
double integrated(const std::string& law, const std::vector<double>& p, double s0, double t) {
  const int steps = 20000;
  const double h = t / steps;
  double S = s0, u = 0;
  for (int i = 0; i < steps; ++i, u += h) {
    const double k1 = -rate(law, p, s0, u, S);
    const double k2 = -rate(law, p, s0, u + h / 2, S + h / 2 * k1);
    const double k3 = -rate(law, p, s0, u + h / 2, S + h / 2 * k2);
    const double k4 = -rate(law, p, s0, u + h, S + h * k3);
    S += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
  }
  return S;
}

TEST(AddedLawsReference, IntegratedLawsFollowTheRateLaws) {
  struct Row {
    const char* law;
    std::vector<double> p;
  };
  for (const Row& row : {Row{"inactivation", {30, 20, 0.2}}, Row{"inactivation", {30, 20, 1e-7}},
                         Row{"product-inhibition", {30, 20, 50}}, Row{"product-inhibition", {50, 20, 10}},
                         Row{"product-inhibition", {30, 20, 1e7}}})
    for (double t : {0.5, 3.0, 8.0}) {
      const double S = ref::concentration(row.law, row.p.data(), 100, 0, t);
      EXPECT_NEAR(S, integrated(row.law, row.p, 100, t), 1e-7 * 100) << row.law << " " << row.p[2] << " at " << t;
    }
}

using V = ka::Verdict;
constexpr V D = V::determined, S = V::one_sided, N = V::not_determined;

std::vector<ref::FitCase> cases() {
  std::vector<ref::FitCase> out;
  const std::vector<double> t = times(25, 8);
  // A curve of the two-parameter law: no loss of activity to see, kinact open below.
  out.push_back({"inactivation none shows", "inactivation", {generated("solkar", {30, 20}, 100, 0, t, 0.3, 2)}, {},
                 {30, 20, 1e-4}, {D, D, S}});
  // The activity falls to a fifth over the run: kinact fixed, KS only bounded above (the
  // loss of activity bends the curve as a saturation would).
  out.push_back({"inactivation loss of activity", "inactivation",
                 {generated("inactivation", {30, 20, 0.2}, 100, 0, t, 0.3, 8)}, {}, {30, 20, 0.2}, {S, D, D}});
  // One curve without product inhibition: KP and KS run along the two-parameter law's valley.
  out.push_back({"product inhibition none shows", "product-inhibition",
                 {generated("solkar", {30, 20}, 100, 0, t, 0.3, 3)}, {}, {30, 20, 1e4}});
  // Two starting concentrations part them: KP bounded below only.
  out.push_back({"product inhibition none shows at two S0", "product-inhibition",
                 {generated("solkar", {30, 20}, 100, 0, t, 0.3, 10), generated("solkar", {30, 20}, 400, 0, times(25, 30), 0.5, 11)},
                 {}, {30, 20, 1e4}, {D, D, S}});
  out.push_back({"product inhibition at two S0", "product-inhibition",
                 {generated("product-inhibition", {30, 20, 50}, 100, 0, times(25, 15), 0.3, 12),
                  generated("product-inhibition", {30, 20, 50}, 400, 0, times(25, 60), 0.5, 13)},
                 {}, {30, 20, 50}, {D, D, D}});
  // KP below KS: the curve bends the other way from the two-parameter law's; on one curve KS
  // runs off with Umax, and KP is bounded above only.
  out.push_back({"product inhibition KP below KS", "product-inhibition",
                 {generated("product-inhibition", {50, 20, 10}, 100, 0, times(25, 30), 0.3, 14)}, {}, {50, 20, 10},
                 {N, S, S}});
  // A seeded curve (KS 11, Umax 1, KP 22; S0 100, noise 1, 29 points to 83%) whose optimum
  // lies at KP 846 on the valley of equal objective: along it Umax^2/KS grows without
  // bound as KP falls (KS 48, Umax 1.32, KP 142 has it at 0.0363 and the optimum's RSS),
  // yet it was listed as closed, [0.02995, 0.03632]. The reference is also started there.
  {
    ka::Curve c;
    c.label = "g049";
    c.s0 = 100;
    c.t = {5.27419984, 10.5483997, 15.8225995, 21.0967994, 26.3709992, 31.645199, 36.9193989, 42.1935987, 47.4677986,
           52.7419984, 58.0161982, 63.2903981, 68.5645979, 73.8387978, 79.1129976, 84.3871974, 89.6613973, 94.9355971,
           100.209797, 105.483997, 110.758197, 116.032396, 121.306596, 126.580796, 131.854996, 137.129196, 142.403396,
           147.677596, 152.951795};
    c.c = {95.8318207, 90.7206325, 86.1592077, 82.1683528, 76.9071618, 76.7794294, 69.0055566, 65.8125108, 61.220153,
           58.755158,  57.3615947, 52.6531231, 50.1611349, 46.1471322, 45.6381854, 41.3122027, 37.3495864, 36.9413272,
           33.4964622, 32.2860403, 29.7464301, 27.9107445, 25.9321804, 23.1431328, 20.9003338, 21.8291392, 19.2618695,
           18.3161706, 16.2850608};
    out.push_back({"product inhibition one curve, a product along the valley", "product-inhibition", {c}, {},
                   {11.32, 1.0, 21.73}, {S, D, N}, {}, {{48.3, 1.3237, 142}}});
    // Another (KS 29, Umax 1, KP 384; 34 points to 36%), where the valley's point that the
    // product's listed upper end 3.731 missed lies at KP 0.31 (KS 0.17, Umax 0.80: 3.8).
    c.label = "g063";
    c.t = {1.45853123, 2.91706247, 4.3755937, 5.83412493, 7.29265617, 8.7511874, 10.2097186, 11.6682499, 13.1267811,
           14.5853123, 16.0438436, 17.5023748, 18.960906,  20.4194373, 21.8779685, 23.3364997, 24.795031, 26.2535622,
           27.7120934, 29.1706247, 30.6291559, 32.0876871, 33.5462184, 35.0047496, 36.4632808, 37.9218121, 39.3803433,
           40.8388745, 42.2974058, 43.755937,  45.2144682, 46.6729995, 48.1315307, 49.5900619};
    c.c = {99.0501889, 97.9666093, 96.3497599, 95.1413681, 93.9393293, 94.1837801, 91.7014989, 90.7141064, 90.1288643,
           88.3619009, 87.5549281, 84.5144841, 85.9890537, 84.2322649, 83.656631,  82.7649566, 79.4779704, 82.6786303,
           79.3854084, 78.3610322, 75.3588307, 76.7323647, 75.4934241, 73.6971207, 73.2854006, 73.3060575, 70.6788629,
           69.1043928, 70.3384216, 68.2757743, 66.8403279, 68.3302177, 65.2050561, 63.8929369};
    out.push_back({"product inhibition one curve, a product along the valley far out", "product-inhibition", {c}, {},
                   {28.74, 1.0, 383.5}, {S, D, N}, {}, {{0.17013, 0.80406, 0.3088}}});
  }
  return out;
}

const std::vector<ref::FitCase>& all_cases() {
  static const std::vector<ref::FitCase> c = cases();
  return c;
}

class AddedLawsEnds : public ::testing::TestWithParam<std::size_t> {};

TEST_P(AddedLawsEnds, EveryEndWhereTheIndependentProfileHasIt) { ref::check_fit_case(all_cases()[GetParam()]); }

INSTANTIATE_TEST_SUITE_P(Cases, AddedLawsEnds, ::testing::Range<std::size_t>(0, all_cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return ref::case_name(all_cases()[info.param].name);
                         });

}  // namespace
