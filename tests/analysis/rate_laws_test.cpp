// S(t) of the six rate laws: known roots, agreement with the programs' root search, and
// the implicit-function derivatives against central differences.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kinetics/analysis/curve_eval.hpp"
#include "kinetics/objective/root_search.hpp"

namespace ka = kin::analysis;

namespace {

struct Known {
  const char* model;
  std::vector<double> p;
  double s0, second, t, S;
};

double at(const char* model, const std::vector<double>& p, double s0, double second, double t) {
  const std::vector<double> tt{t};
  return ka::concentrations(*ka::find_model(model), p, s0, second, tt)[0];
}

}  // namespace

TEST(RateLaws, KnownRootsOfEachModel) {
  const Known cases[] = {
      {"varso", {5, 0.5, 0.2}, 100, 10, 6.669212790196697, 50},
      {"brelkan", {0.2, 0.5, 0.2}, 100, 10, 6.610388432756813, 50},
      {"querval", {20, 30, 5}, 100, 10, 19.158883083359672, 50},
      {"fadriel", {20, 30, 5}, 100, 10, 16.238324625039507, 50},
      {"pivraxen", {30, 200, 5}, 100, 0, 17.908883083359672, 50},
      {"solkar", {30, 5}, 100, 0, 14.158883083359672, 50},
  };
  for (const Known& k : cases) {
    EXPECT_NEAR(at(k.model, k.p, k.s0, k.second, k.t), k.S, 1e-11) << k.model;
    EXPECT_EQ(at(k.model, k.p, k.s0, k.second, 0.0), k.s0) << k.model;
  }
}

TEST(RateLaws, ExhaustedAndExtremeRegimes) {
  // Zero order (KS = 0) is used up at S0/Umax; far beyond, every model gives 0, not NaN,
  // but for an enzyme that dies: it stops at the two-parameter law's S at tau = 1/kinact.
  EXPECT_NEAR(at("solkar", {0, 5}, 100, 0, 10), 50, 1e-12);
  EXPECT_EQ(at("solkar", {0, 5}, 100, 0, 30), 0.0);
  for (const ka::ModelInfo& m : ka::models()) {
    std::vector<double> p(m.parameters.size(), 1.0);
    const double S = at(std::string(m.name).c_str(), p, 100, 10, 1e6);
    if (m.id == ka::LawId::inactivation)
      EXPECT_NEAR(S, at("solkar", {1, 1}, 100, 0, 1), 1e-12);
    else
      EXPECT_TRUE(S >= 0 && S < 1e-6) << m.name << " " << S;
  }
  // The closed form beyond e^700: S0 far above KS, early time.
  EXPECT_NEAR(at("solkar", {1e-3, 5}, 100, 0, 1), 95 - 1e-3 * std::log(95.0000513 / 100), 1e-9);
  // Low conversion, KS far above S0: first order, S = S0 exp(-Umax t/KS) nearly.
  EXPECT_NEAR(at("solkar", {1e5, 1e3}, 100, 0, 1) / (100 * std::exp(-1e-2)), 1.0, 1e-5);
}

namespace {

template <class M>
double programs_root(const std::vector<double>& p, double s0, double second, double t, double start) {
  kin::Vector X{};
  for (std::size_t j = 0; j < p.size(); ++j) X[j] = p[j];
  kin::SolverState st;
  return kin::plain_search<M>(M::prepare(X, s0, second), t, start, s0, st, nullptr).SNEW;
}

}  // namespace

TEST(RateLaws, AgreeWithTheProgramsRootSearch) {
  const double times[] = {0.5, 3, 10, 25};
  for (double t : times) {
    EXPECT_NEAR(at("varso", {30, 0.4, 0.3}, 120, 8, t), programs_root<kin::Varso>({30, 0.4, 0.3}, 120, 8, t, 60), 1e-11);
    EXPECT_NEAR(at("brelkan", {0.5, 0.4, 0.3}, 120, 8, t), programs_root<kin::Brelkan>({0.5, 0.4, 0.3}, 120, 8, t, 60), 1e-11);
    EXPECT_NEAR(at("querval", {15, 40, 6}, 120, 8, t), programs_root<kin::Querval>({15, 40, 6}, 120, 8, t, 60), 1e-11);
    EXPECT_NEAR(at("fadriel", {15, 40, 6}, 120, 8, t), programs_root<kin::Fadriel>({15, 40, 6}, 120, 8, t, 60), 1e-11);
    EXPECT_NEAR(at("pivraxen", {40, 90, 6}, 120, 0, t), programs_root<kin::Pivraxen>({40, 90, 6}, 120, 0, t, 60), 1e-11);
    EXPECT_NEAR(at("solkar", {40, 6}, 120, 0, t), programs_root<kin::Solkar>({40, 6}, 120, 0, t, 60), 1e-11);
  }
}

TEST(RateLaws, DerivativesMatchCentralDifferences) {
  struct Case {
    const char* model;
    std::vector<double> p;
    double second;
  };
  const Case cases[] = {{"varso", {30, 0.4, 0.3}, 8},  {"brelkan", {0.5, 0.4, 0.3}, 8},
                        {"querval", {15, 40, 6}, 8},   {"fadriel", {15, 40, 6}, 8},
                        {"pivraxen", {40, 90, 6}, 0},  {"solkar", {40, 6}, 0}};
  const std::vector<double> t{0.7, 4, 9, 14};
  const double s0 = 120;
  for (const Case& k : cases) {
    const ka::ModelInfo& model = *ka::find_model(k.model);
    const int np = static_cast<int>(k.p.size());
    std::vector<double> S(t.size()), dS(t.size() * ka::MAX_NP);
    ka::evaluate_curve(model, k.p.data(), s0, k.second, t, {}, S.data(), dS.data());
    for (int j = 0; j < np; ++j) {
      std::vector<double> up = k.p, down = k.p;
      const double h = 1e-5 * k.p[j];
      up[j] += h;
      down[j] -= h;
      for (std::size_t i = 0; i < t.size(); ++i) {
        const double fd = (at(k.model, up, s0, k.second, t[i]) - at(k.model, down, s0, k.second, t[i])) / (2 * h);
        EXPECT_NEAR(dS[i * ka::MAX_NP + j], fd, 1e-6 * (1 + std::fabs(fd))) << k.model << " p" << j << " t" << t[i];
      }
    }
  }
}

TEST(RateLaws, SolkarRootsFromTheLastEvaluationAreTheColdRoots) {
  // Each observation's search from its root at the last evaluation, near or far from the
  // new parameters, ends at the root a cold search finds; a first time of 0 keeps S0, and
  // an observation used up at the last evaluation (no root to start from) is still solved.
  const ka::ModelInfo& solkar = ka::law(ka::LawId::solkar);
  const std::vector<double> t{0, 0.5, 3, 8, 15, 40, 90};
  const double s0 = 100;
  struct Move {
    std::vector<double> from, to;
  };
  const Move moves[] = {{{30, 5}, {30.0001, 5.00002}},  // a last step of the optimum
                        {{30, 5}, {45, 3.5}},           // a step of a far start
                        {{30, 5}, {3000, 0.05}},        // another start altogether
                        {{0.01, 50}, {30, 5}}};         // from a curve used up at 2 h
  for (const Move& m : moves) {
    std::vector<double> y(t.size()), Sw(t.size()), S(t.size()), cold(t.size()), dS(t.size() * ka::MAX_NP);
    ka::Warm warm{y.data(), Sw.data(), false};
    ka::evaluate_curve(solkar, m.from.data(), s0, 0, t, {}, S.data(), nullptr, &warm);
    ASSERT_TRUE(warm.valid);
    ka::evaluate_curve(solkar, m.to.data(), s0, 0, t, {}, S.data(), dS.data(), &warm);
    ka::evaluate_curve(solkar, m.to.data(), s0, 0, t, {}, cold.data(), nullptr);
    for (std::size_t i = 0; i < t.size(); ++i) {
      EXPECT_NEAR(S[i], cold[i], 1e-13 * s0) << "t " << t[i] << " to KS " << m.to[0];
      EXPECT_NEAR(std::exp(y[i]), Sw[i], 1e-13 * s0) << "t " << t[i];
    }
    EXPECT_EQ(S[0], s0);
  }
}

namespace {

// The growth laws' S(t) by bisection in long double on v = ln(S0/S), this test's own:
// (1 + Q) ln(XB/X0) + Q v = Umax t (VARSO) or ln(XB/X0) + KC YLD v = Umax t (BRELKAN),
// ln(XB/X0) = log1p(YLD S0 (1 - e^-v)/X0).
long double growth_root(bool varso, const std::vector<double>& p, long double s0, long double x0, long double t) {
  const long double k = p[0], yld = p[1], umax = p[2];
  const long double q = varso ? k * yld / (x0 + yld * s0) : k * yld, a = varso ? 1 + q : 1;
  auto f = [&](long double v) { return a * std::log1p(yld * s0 * -std::expm1(-v) / x0) + q * v - umax * t; };
  long double lo = 0, hi = 1;
  while (f(hi) < 0) hi *= 2;
  for (int i = 0; i < 200; ++i) (f(0.5L * (lo + hi)) < 0 ? lo : hi) = 0.5L * (lo + hi);
  return s0 * std::exp(-0.5L * (lo + hi));
}

}  // namespace

namespace {

struct GrowthCase {
  const char* model;
  std::vector<double> p;
  std::vector<double> t;
};

// S(t) and dS/d ln p_j of a growth law against the test's own root and its central
// differences, at S0 100 and X0 10.
void expect_growth_law_exact(const GrowthCase& k, double tolerance) {
  const double s0 = 100, x0 = 10;
  const ka::ModelInfo& model = *ka::find_model(k.model);
  const bool varso = model.id == ka::LawId::varso;
  const std::vector<double> S = ka::concentrations(model, k.p, s0, x0, k.t);
  std::vector<double> dS(k.t.size() * ka::MAX_NP), S2(k.t.size());
  ka::evaluate_curve(model, k.p.data(), s0, x0, k.t, {}, S2.data(), dS.data());
  for (std::size_t i = 0; i < k.t.size(); ++i) {
    const long double ref = growth_root(varso, k.p, s0, x0, k.t[i]);
    const std::string where =
        std::string(k.model) + " YLD " + ::testing::PrintToString(k.p[1]) + " t " + std::to_string(k.t[i]);
    EXPECT_NEAR(S[i], static_cast<double>(ref), tolerance * s0) << where;
    EXPECT_EQ(S2[i], S[i]) << where;
    for (int j = 0; j < 3; ++j) {
      std::vector<double> up = k.p, down = k.p;
      up[j] *= std::exp(1e-6);
      down[j] *= std::exp(-1e-6);
      const double fd = static_cast<double>(
          (growth_root(varso, up, s0, x0, k.t[i]) - growth_root(varso, down, s0, x0, k.t[i])) / 2e-6L);
      EXPECT_NEAR(dS[i * ka::MAX_NP + j] * k.p[j], fd, 1e-7 * s0) << where << " p" << j;
    }
  }
}

}  // namespace

TEST(RateLaws, GrowthLawsAreExactWhereTheYieldOrTheSubstrateUsedIsTiny) {
  // Along the valley where YLD and Umax run to 0 together (Umax/YLD fixed) the law tends to
  // the two-parameter law; a profile's inner fits go far along it. Also a curve's first
  // minutes (a millionth of the substrate used) and its end (nearly all used).
  const GrowthCase cases[] = {
      {"varso", {2.23, 6e-10, 4e-9}, {0.07, 1, 5, 10}},   {"varso", {20, 1e-15, 7e-15}, {0.1, 2, 8, 20}},
      {"varso", {0.5, 1e-13, 3e-12}, {0.5, 1, 2, 3}},     {"varso", {20, 0.5, 0.4}, {1e-7, 0.5, 10, 40}},
      {"brelkan", {2, 1e-14, 7e-14}, {0.1, 2, 8, 20}},    {"brelkan", {0.3, 0.5, 0.4}, {1e-7, 0.5, 10, 40}},
      {"varso", {1e-12, 1e-15, 7e-15}, {0.1, 1, 1.4, 2}},  // little saturation: used up by 1.45 h
  };
  for (const GrowthCase& k : cases) expect_growth_law_exact(k, 1e-13);
}

TEST(RateLaws, GrowthLawsAreExactWhereTheYieldIsHuge) {
  // Along the valley where YLD runs off to infinity (KC or KS YLD held), as a profile's
  // inner fits follow it: the logarithm of the biomass grows by tens before a thousandth
  // of the substrate is used, and a Newton step from S0 is a tiny part of the way. Out to
  // YLD e^400 and beyond, where YLD times the biomass ratio overflows but the slopes do not.
  const GrowthCase cases[] = {{"brelkan", {7.7e-32, 6e34, 977}, {0.01, 0.09, 0.54, 0.63, 1.8}},
                              {"brelkan", {1e-49, 6e52, 1500}, {0.05, 0.2, 0.5, 1}},
                              {"brelkan", {1.2e-150, 3e154, 3300}, {0.09, 0.5, 1, 1.8}},
                              {"brelkan", {5e-170, 1e174, 4500}, {0.09, 0.5, 1, 1.8}},
                              {"brelkan", {1e-256, 3e260, 7300}, {0.09, 0.5, 1, 1.8}},
                              {"varso", {30, 1e30, 300}, {0.01, 0.1, 0.3, 1}},
                              {"varso", {30, 1e250, 6000}, {0.09, 0.2, 0.5, 1}}};
  for (const GrowthCase& k : cases) expect_growth_law_exact(k, 1e-12);
}

TEST(RateLaws, GrowthRootsFromTheLastEvaluationAreTheColdRoots) {
  // As for SOLKAR: from the last evaluation's roots, near or far, the cold search's roots;
  // a curve used up at the last evaluation (nothing to start from) is solved again.
  const std::vector<double> t{0, 0.5, 3, 8, 15, 40, 90};
  const double s0 = 100, x0 = 10;
  struct Move {
    const char* model;
    std::vector<double> from, to;
  };
  const Move moves[] = {{"varso", {30, 0.5, 0.3}, {30.0001, 0.500002, 0.3000001}},
                        {"varso", {30, 0.5, 0.3}, {3, 1e-12, 2e-12}},
                        {"varso", {3, 1e-12, 2e-12}, {30, 0.5, 0.3}},
                        {"varso", {1e-3, 2, 5}, {30, 0.5, 0.1}},
                        {"brelkan", {0.3, 0.5, 0.3}, {0.30001, 0.50001, 0.300001}},
                        {"brelkan", {0.3, 0.5, 0.3}, {30, 0.01, 0.02}}};
  for (const bool anchors : {false, true})
    for (const Move& m : moves) {
      const ka::ModelInfo& model = *ka::find_model(m.model);
      std::vector<double> y(t.size()), Sw(t.size()), S(t.size()), cold(t.size()), dS(t.size() * ka::MAX_NP);
      std::vector<double> bm(t.size(), NAN), log_bm(t.size(), NAN);
      ka::Warm warm{y.data(), Sw.data(), false};
      if (anchors) {
        warm.bm = bm.data();
        warm.log_bm = log_bm.data();
      }
      ka::evaluate_curve(model, m.from.data(), s0, x0, t, {}, S.data(), nullptr, &warm);
      ASSERT_TRUE(warm.valid);
      ka::evaluate_curve(model, m.to.data(), s0, x0, t, {}, S.data(), dS.data(), &warm);
      ka::evaluate_curve(model, m.to.data(), s0, x0, t, {}, cold.data(), nullptr);
      for (std::size_t i = 0; i < t.size(); ++i)
        EXPECT_NEAR(S[i], cold[i], 1e-13 * s0)
            << m.model << " t " << t[i] << " to " << m.to[0] << " anchors " << anchors;
      EXPECT_EQ(S[0], s0);
    }
}

TEST(RateLaws, GrowthRootsStayExactAlongLongWalksOfWarmEvaluations) {
  // Each evaluation starts from the last one's roots and sums its small steps by series;
  // a profile's inner fits and restarts walk far, and jump between the ordinary law and
  // the valley where YLD and Umax fall together (there ln(XB/X0) is of the order of the
  // yield, and an error carried over from a larger yield is a large part of it). A seeded
  // walk of small moves, long slides down and up the valley and jumps between its floor
  // and the ordinary law, each evaluation held against the cold root in long double;
  // each walk with ln(XB/X0) taken afresh at every start and from the anchors kept.
  const double s0 = 100, x0 = 10;
  std::vector<double> t;
  for (int i = 1; i <= 24; ++i) t.push_back(0.07 * i);
  for (const bool anchors : {false, true})
    for (const char* name : {"varso", "brelkan"}) {
      const ka::ModelInfo& model = *ka::find_model(name);
      const bool varso = model.id == ka::LawId::varso;
      std::mt19937_64 rng(20261225);
      std::normal_distribution<double> normal;
      std::uniform_real_distribution<double> uniform;
      const double rate_per_yield = std::log(6.8);
      std::vector<double> q{std::log(varso ? 20.0 : 0.3), std::log(0.06), std::log(0.4)};
      std::vector<double> y(t.size()), Sw(t.size()), S(t.size()), bm(t.size(), NAN), log_bm(t.size(), NAN);
      ka::Warm warm{y.data(), Sw.data(), false};
      if (anchors) {
        warm.bm = bm.data();
        warm.log_bm = log_bm.data();
      }
      double worst = 0;
      for (int k = 0; k < 1500; ++k) {
        const double u = uniform(rng);
        if (u < 0.05) {  // a jump between the ordinary law and the valley's floor
          q[1] = q[1] > std::log(1e-6) ? std::log(1e-13) + normal(rng) : std::log(0.06) + 0.3 * normal(rng);
          q[2] = q[1] + rate_per_yield + 0.05 * normal(rng);
        } else if (u < 0.25) {  // a slide along the valley, the yield by up to a factor 3
          q[1] = std::clamp(q[1] + 1.1 * normal(rng), std::log(1e-15), std::log(1.0));
          q[2] = q[1] + rate_per_yield + 0.01 * normal(rng);
        } else {
          const double scale = u < 0.6 ? 1e-2 : 1e-5;
          for (double& v : q) v += scale * normal(rng);
        }
        q[0] = std::clamp(q[0], std::log(0.05), std::log(200.0));
        const std::vector<double> p{std::exp(q[0]), std::exp(q[1]), std::exp(q[2])};
        ka::evaluate_curve(model, p.data(), s0, x0, t, {}, S.data(), nullptr, &warm);
        for (std::size_t i = 0; i < t.size(); ++i) {
          const double err = std::fabs(S[i] - static_cast<double>(growth_root(varso, p, s0, x0, t[i])));
          worst = std::max(worst, err);
          ASSERT_LT(err, 1e-13 * s0) << name << " evaluation " << k << " YLD " << p[1] << " t " << t[i] << " anchors "
                                     << anchors;
        }
      }
      EXPECT_GT(worst, 0) << name;  // the walk compared something
    }
}

namespace {

// SOLKAR's S(t) by bisection in long double on v = ln S, this test's own:
// KS (ln S0 - v) + S0 - e^v = Umax t, the left side falling in v.
long double solkar_root(long double ks, long double umax, long double s0, long double t) {
  auto f = [&](long double v) { return ks * (std::log(s0) - v) + s0 - std::exp(v) - umax * t; };
  long double lo = std::log(s0) - 1, hi = std::log(s0);
  while (f(lo) < 0) lo = 2 * lo - hi;
  for (int i = 0; i < 400 && hi - lo > 0; ++i) {
    const long double mid = 0.5L * (lo + hi);
    if (mid == lo || mid == hi) break;
    (f(mid) < 0 ? hi : lo) = mid;
  }
  return std::exp(0.5L * (lo + hi));
}

}  // namespace

TEST(RateLaws, SolkarRootsAgreeWithALongDoubleRootToRounding) {
  // Cold and from the roots of nearby and of far parameters, at the hard ends of the law:
  // S near S0 (the first instants), S near 0 (long after most is used), KS run off to
  // either side (zero order, KS 1E-12; first order, KS 1E+12 with Umax/KS 0.1 per hour),
  // t = 0 and very long t. Each S within a few units of rounding of the long-double root,
  // the units being those the data of the law carry: S0, KS ln S0 and Umax t enter S's
  // equation, and their rounding moves ln S by eps times their size over KS + S.
  struct Case {
    double ks, umax;
    std::vector<double> t;
  };
  const Case cases[] = {
      {30, 5, {0, 1e-12, 1e-6, 0.5, 3, 14.158883083359672, 40, 90, 200, 1e4}},
      {1e-12, 5, {0, 1e-9, 1, 10, 19.9, 19.99999, 25, 1e4}},
      {1e12, 1e11, {0, 1e-9, 1, 10, 100, 1000, 7000}},
      {0.01, 50, {0, 1e-7, 0.5, 1.9, 1.999, 2.01, 3}},
      {5000, 40, {0, 0.01, 1, 100, 1000}},
  };
  const double s0 = 100, eps = std::numeric_limits<double>::epsilon();
  const ka::ModelInfo& solkar = ka::law(ka::LawId::solkar);
  for (const Case& k : cases) {
    const std::vector<double> p{k.ks, k.umax};
    const std::vector<std::vector<double>> before{{},                                   // cold
                                                  {k.ks * (1 + 3e-6), k.umax * (1 - 2e-6)},  // a last step
                                                  {k.ks * (1 + 4e-3), k.umax * (1 + 1e-3)},
                                                  {k.ks * 1.3, k.umax * 0.7}};       // another start
    for (const std::vector<double>& from : before) {
      const std::size_t n = k.t.size();
      std::vector<double> y(n), Sw(n), S(n), dS(n * ka::MAX_NP);
      ka::Warm warm{y.data(), Sw.data(), false};
      if (!from.empty()) ka::evaluate_curve(solkar, from.data(), s0, 0, k.t, {}, S.data(), nullptr, &warm);
      ka::evaluate_curve(solkar, p.data(), s0, 0, k.t, {}, S.data(), dS.data(), &warm);
      for (std::size_t i = 0; i < n; ++i) {
        const long double ref = solkar_root(k.ks, k.umax, s0, k.t[i]);
        const std::string where = "KS " + std::to_string(k.ks) + " t " + std::to_string(k.t[i]) +
                                  (from.empty() ? " cold" : " from KS " + std::to_string(from[0]));
        const double r = static_cast<double>(ref);
        const double carried = (k.ks * std::fabs(std::log(s0)) + s0 + k.umax * k.t[i] +
                                k.ks * std::fabs(std::log(std::max(r, 1e-300)))) / (k.ks + r);
        EXPECT_NEAR(S[i], r, 4 * eps * r * (1 + carried)) << where;
        // The slopes in ln KS and ln Umax against central differences of the long-double root.
        for (int j = 0; j < 2; ++j) {
          const long double h = 1e-7L, up = std::exp(h), down = std::exp(-h);
          const long double fd =
              j == 0 ? (solkar_root(k.ks * up, k.umax, s0, k.t[i]) - solkar_root(k.ks * down, k.umax, s0, k.t[i])) / (2 * h)
                     : (solkar_root(k.ks, k.umax * up, s0, k.t[i]) - solkar_root(k.ks, k.umax * down, s0, k.t[i])) / (2 * h);
          EXPECT_NEAR(dS[i * ka::MAX_NP + j] * p[j], static_cast<double>(fd), 1e-8 * s0) << where << " p" << j;
        }
      }
    }
  }
}

TEST(RateLaws, GrowthRateFitsFollowTheirCurveAndYield) {
  // The rate that best fits the integrated growth law's line at the measurements, against
  // the test's own G: VARSO (1 + Q) ln(XB/X0) + Q ln(S0/S), Q = KS YLD/(X0 + YLD S0);
  // BRELKAN ln(XB/X0) + KC YLD ln(S0/S). In a row of calls that change one thing at a time
  // (the yield, X0, S0, one measurement in place, the law, the weights), each fit is that
  // of its own call: nothing is carried over from the call before.
  std::vector<double> t{0, 1, 2, 4, 6, 9, 12}, c{100, 97, 93, 81, 64, 30, 4};
  struct Call {
    const char* model;
    std::vector<double> p;
    double s0, x0;
    int change = -1;  // a measurement changed in place before the call
    bool weighted = false;
  };
  const Call calls[] = {{"varso", {20, 0.5, 0.3}, 100, 10},      {"varso", {35, 0.5, 0.2}, 100, 10},
                        {"varso", {35, 0.7, 0.2}, 100, 10},      {"varso", {35, 0.7, 0.2}, 100, 4},
                        {"varso", {35, 0.7, 0.2}, 120, 4},       {"varso", {35, 0.7, 0.2}, 120, 4, 3},
                        {"brelkan", {0.4, 0.7, 0.2}, 120, 4},    {"brelkan", {0.4, 0.7, 0.2}, 120, 4, -1, true},
                        {"varso", {35, 0.7, 0.2}, 100, 10, 5}};
  const std::vector<double> weights{1, 0.5, 2, 1, 0.25, 1, 3};
  for (const Call& k : calls) {
    if (k.change >= 0) c[k.change] *= 0.97;
    const ka::ModelInfo& model = *ka::find_model(k.model);
    const bool varso = model.id == ka::LawId::varso;
    const std::vector<double> w = k.weighted ? weights : std::vector<double>{};
    const ka::RateFit fit = ka::rate_fit(model, k.p.data(), k.s0, k.x0, t, c, w);
    double gt = 0, tt = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (!(t[i] > 0) || !(c[i] > 0) || !(c[i] < k.s0)) continue;
      const double ks = k.p[0], yld = k.p[1];
      const double q = varso ? ks * yld / (k.x0 + yld * k.s0) : ks * yld;
      const double growth = std::log((k.x0 + yld * (k.s0 - c[i])) / k.x0), fall = std::log(k.s0 / c[i]);
      const double g = (varso ? 1 + q : 1) * growth + q * fall, wi = w.empty() ? 1 : w[i];
      gt += wi * g * t[i];
      tt += wi * t[i] * t[i];
    }
    const std::string where = std::string(k.model) + " KS " + std::to_string(k.p[0]) + " YLD " + std::to_string(k.p[1]) +
                              " S0 " + std::to_string(k.s0) + " X0 " + std::to_string(k.x0);
    EXPECT_NEAR(fit.gt, gt, 1e-13 * gt) << where;
    EXPECT_NEAR(fit.tt, tt, 1e-13 * tt) << where;
  }
}
