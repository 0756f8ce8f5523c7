// The six rate models through the root search: the worked concentrations of 50 mg/L,
// the special parameter values, and SOLKAR against its closed form.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kinetics/objective/root_search.hpp"
#include "support/fit_cases.hpp"
#include "kinetics/laws/enzyme.hpp"
#include "kinetics/laws/growth.hpp"

namespace kin {
namespace {

template <class M>
RootResult solve(Vector X, double S0, double C2, double t, double measured) {
  SolverState st;
  return plain_search<M>(M::prepare(X, S0, C2), t, measured, S0, st, nullptr);
}

Vector params(double a, double b, double c = 0) { return Vector{a, b, c}; }

// One program's model with its worked example: parameters and initial values for which
// the concentration at time t50 is 50 mg/L.
struct Worked {
  std::string name;
  std::function<RootResult(Vector, double S0, double C2, double t, double measured)> solve;
  Vector X;
  double C2;
  double t50;
};

std::vector<Worked> worked_cases() {
  return {
      {"VARSO", solve<Varso>, params(5, 0.5, 0.2), 10, 6.669212790196697},
      {"BRELKAN", solve<Brelkan>, params(0.2, 0.5, 0.2), 10, 6.610388432756813},
      {"QUERVAL", solve<Querval>, params(20, 30, 5), 10, 19.158883083359672},
      {"FADRIEL", solve<Fadriel>, params(20, 30, 5), 10, 16.238324625039507},
      {"PIVRAXEN", solve<Pivraxen>, params(30, 200, 5), 0, 17.908883083359672},
      {"SOLKAR", solve<Solkar>, params(30, 5), 0, 14.158883083359672},
  };
}

// The rate parameter is X(3), SOLKAR's X(2).
int rate_index(const Worked& w) { return w.name == "SOLKAR" ? 1 : 2; }

TEST(ZeroFunctions, WorkedExamplesGiveFiftyFromAnyStart) {
  for (const Worked& w : worked_cases()) {
    for (double measured : {50.0, 49.0, 60.0, 5.0, 99.0, 150.0}) {
      RootResult r = w.solve(w.X, 100, w.C2, w.t50, measured);
      ASSERT_TRUE(r.converged) << w.name;
      EXPECT_NEAR(r.SNEW, 50.0, 1e-9) << w.name << " from " << measured;
      EXPECT_LE(r.CHCK, 1e-12) << w.name;
    }
  }
}

TEST(ZeroFunctions, GrowthCoefficients) {
  GrowthCoef v = Varso::prepare(params(5, 0.5, 0.2), 100, 10);
  EXPECT_DOUBLE_EQ(v.COEFA, 62.5 / 60);
  EXPECT_DOUBLE_EQ(v.COEFB, 2.5 / 60);
  GrowthCoef b = Brelkan::prepare(params(0.2, 0.5, 0.2), 100, 10);
  EXPECT_EQ(b.COEFA, 1.0);
  EXPECT_DOUBLE_EQ(b.COEFB, 0.1);
  // XB = 35 at S = 50 in the VARSO example: FY vanishes there.
  EXPECT_NEAR(Varso::FY(v, 50, 6.669212790196697), 0.0, 1e-12);
}

TEST(ZeroFunctions, AtTimeZeroAndWithZeroRateTheConcentrationIsS0) {
  for (const Worked& w : worked_cases()) {
    // The measurement equal to S0 is returned unchanged; any other measurement too ends at S0.
    for (double measured : {100.0, 40.0, 0.7, 130.0}) {
      RootResult r = w.solve(w.X, 100, w.C2, 0.0, measured);
      EXPECT_EQ(r.SNEW, 100.0) << w.name << " t=0 from " << measured;
      EXPECT_EQ(r.FYNEW, 0.0) << w.name;
    }
    Vector X = w.X;
    X[rate_index(w)] = 0;
    for (double t : {0.5, 20.0, 1e6}) {
      RootResult r = w.solve(X, 100, w.C2, t, 30.0);
      EXPECT_EQ(r.SNEW, 100.0) << w.name << " zero rate at t=" << t;
    }
  }
}

TEST(ZeroFunctions, WithoutInhibitorTheInhibitionConstantDoesNotMatter) {
  // CI = 0: both reduce to KM ln(S0/S) + (S0 - S) - VM t, whatever X(1) is, even 0.
  for (double K : {20.0, 1e-6, 0.0, 1e9}) {
    RootResult q = solve<Querval>(params(K, 30, 5), 100, 0, 10.0, 60);
    RootResult f = solve<Fadriel>(params(K, 30, 5), 100, 0, 10.0, 60);
    const double S = q.SNEW;
    EXPECT_NEAR(30 * std::log(100 / S) + (100 - S) - 5 * 10.0, 0.0, 1e-10) << K;
    EXPECT_EQ(f.SNEW, q.SNEW) << K;
  }
}

TEST(ZeroFunctions, ZeroSaturationConstantGivesTheLinearOrExplicitLaw) {
  // KM = 0 (SOLKAR KS = 0): no logarithmic term; the root follows in closed form.
  const double t = 10, KI = 200;
  EXPECT_NEAR(solve<Fadriel>(params(20, 0, 5), 100, 10, t, 60).SNEW, 100 - 5 * t, 1e-10);
  EXPECT_NEAR(solve<Solkar>(params(0, 5), 100, 0, t, 60).SNEW, 100 - 5 * t, 1e-10);
  EXPECT_NEAR(solve<Querval>(params(20, 0, 5), 100, 10, t, 60).SNEW, 100 - 5 * t / 1.5, 1e-10);
  // PIVRAXEN: (S0 - S) + (S0^2 - S^2)/(2 KI) = VM t, a quadratic in S.
  const double c = 100 + 100.0 * 100 / (2 * KI) - 5 * t;
  const double s = -KI + std::sqrt(KI * KI + 2 * KI * c);
  EXPECT_NEAR(solve<Pivraxen>(params(0, KI, 5), 100, 0, t, 60).SNEW, s, 1e-10);
  // VARSO KS = 0 and BRELKAN KC = 0: ln(XB/X0) = Umax t, XB = X0 exp(Umax t).
  const double xb = 10 * std::exp(0.2 * 5.0);
  const double sg = 100 - (xb - 10) / 0.5;
  EXPECT_NEAR(solve<Varso>(params(0, 0.5, 0.2), 100, 10, 5.0, 60).SNEW, sg, 1e-10);
  EXPECT_NEAR(solve<Brelkan>(params(0, 0.5, 0.2), 100, 10, 5.0, 60).SNEW, sg, 1e-10);
}

TEST(ZeroFunctions, SubstrateUsedUpBeforeTheTimeGivesZero) {
  // Beyond the time at which the finite limit of FY at S -> 0 changes sign there is no
  // root in (0, S0]: the substrate is exhausted.
  struct Case {
    const char* name;
    RootResult r;
  };
  const Case cases[] = {
      {"FADRIEL KM=0", solve<Fadriel>(params(20, 0, 5), 100, 10, 25.0, 60)},
      {"QUERVAL KM=0", solve<Querval>(params(20, 0, 5), 100, 10, 31.0, 60)},
      {"PIVRAXEN KM=0", solve<Pivraxen>(params(0, 200, 5), 100, 0, 26.0, 60)},
      {"SOLKAR KS=0", solve<Solkar>(params(0, 5), 100, 0, 21.0, 60)},
      {"VARSO KS=0", solve<Varso>(params(0, 0.5, 0.2), 100, 10, 9.0, 60)},   // ln 6 / 0.2 = 8.96
      {"BRELKAN KC=0", solve<Brelkan>(params(0, 0.5, 0.2), 100, 10, 9.0, 60)},
      {"VARSO YLD=0", solve<Varso>(params(5, 0, 0.2), 100, 10, 1.0, 60)},
      {"BRELKAN YLD=0", solve<Brelkan>(params(0.2, 0, 0.2), 100, 10, 1.0, 60)},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.r.converged) << c.name;
    EXPECT_EQ(c.r.SNEW, 0.0) << c.name;
    EXPECT_LT(c.r.CHCK, 1.0E-35) << c.name;  // the last S1 of the halving
    EXPECT_TRUE(std::isfinite(c.r.FYNEW)) << c.name;
  }
  // YLD = 0 at t = 0: every S is a root and the measurement is returned.
  EXPECT_EQ(solve<Varso>(params(5, 0, 0.2), 100, 10, 0.0, 60).SNEW, 60.0);
}

TEST(ZeroFunctions, ZeroInhibitionConstantStopsTheReaction) {
  // A zero KU or KC with inhibitor present, or a zero KI, makes the inhibition term
  // infinite: nothing is consumed and the concentration stays at S0.
  EXPECT_EQ(solve<Querval>(params(0, 30, 5), 100, 10, 10.0, 60).SNEW, 100.0);
  EXPECT_EQ(solve<Fadriel>(params(0, 30, 5), 100, 10, 10.0, 60).SNEW, 100.0);
  EXPECT_EQ(solve<Pivraxen>(params(30, 0, 5), 100, 0, 10.0, 60).SNEW, 100.0);
  // FADRIEL with KM = 0 as well: the rate is VM whatever the inhibitor does.
  EXPECT_NEAR(solve<Fadriel>(params(0, 0, 5), 100, 10, 10.0, 60).SNEW, 50.0, 1e-10);
}

TEST(ZeroFunctions, SolkarMatchesTheClosedForm) {
  // S = KS W((S0/KS) exp((S0 - Umax t)/KS)).
  int checked = 0;
  for (double S0 : {10.0, 100.0, 2500.0})
    for (double KS : {0.5, 30.0, 400.0})
      for (double Umax : {0.3, 5.0, 40.0})
        for (double t : {0.01, 0.7, 3.0, 12.0, 60.0}) {
          const double lnz = std::log(S0 / KS) + (S0 - Umax * t) / KS;
          const double S = KS * test::ref::lambert_w_of_log(lnz);
          if (S < 1e-3) continue;  // deep exhaustion: the absolute 1.0E-12 dominates
          RootResult r = solve<Solkar>(params(KS, Umax), S0, 0, t, S0 * 0.37);
          ASSERT_TRUE(r.converged);
          EXPECT_NEAR(r.SNEW, S, 1e-9 * S) << S0 << ' ' << KS << ' ' << Umax << ' ' << t;
          ++checked;
        }
  EXPECT_GT(checked, 80);
}

}  // namespace
}  // namespace kin
