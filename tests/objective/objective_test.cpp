// ERROR: reflection in the caller's vector, clearing of RES, U and W, the plain and the
// bisquare-weighted sum, and the evaluation count. Observations at t = 0 have the model
// concentration S0 exactly, so their residuals are known exactly.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kinetics/objective/objective.hpp"
#include "console/keyboard.hpp"
#include "kinetics/records/units.hpp"
#include "kinetics/laws/enzyme.hpp"

namespace kin {
namespace {

// Observations at t = 0 whose residuals against S0 = 100 are `residuals`, and QUERVAL's
// ERROR on them.
struct ResidualsAtTimeZero {
  BufferUnit screen;
  FitData fs;
  FitWork work;

  ResidualsAtTimeZero(std::vector<double> residuals, bool weighted) {
    fs.S0 = 100;
    fs.C2 = 10;
    fs.NVAR = 2;
    fs.weighted = weighted;
    work.RES.fill(7);
    work.U.fill(7);
    work.W.fill(7);
    work.CALC.fill(7);
    for (double r : residuals) {
      fs.DATA[fs.NOBS][0] = 0;
      fs.DATA[fs.NOBS][1] = 100 + r;
      ++fs.NOBS;
    }
  }
  double error(Vector X = {20, 30, 5}) { return objective<Querval>(X, fs, work, nullptr).value; }
};

TEST(Objective, UnweightedSumClearsBeyondNobsButKeepsCalc) {
  ResidualsAtTimeZero b({-10, 3, 0}, false);
  EXPECT_EQ(b.error(), 109.0);
  const double res[] = {-10, 3, 0};
  for (int I = 0; I < MAXOBS; ++I) {
    EXPECT_EQ(b.work.U[I], 0.0) << I;
    EXPECT_EQ(b.work.W[I], 0.0) << I;
    EXPECT_EQ(b.work.RES[I], I < 3 ? res[I] : 0.0) << I;
    EXPECT_EQ(b.work.CALC[I], I < 3 ? 100.0 : 7.0) << I;
  }
  EXPECT_EQ(b.work.NCOUNT, 1);
  EXPECT_EQ(b.screen.text(), "");  // no trace without debug
}

TEST(Objective, NegativeParametersAreReflectedInTheCallersVector) {
  ResidualsAtTimeZero b({}, false);
  b.fs.NOBS = 1;
  b.fs.DATA[0][0] = 19.158883083359672;
  b.fs.DATA[0][1] = 60;
  Vector X{-20, 30, -5, -4, -1};
  const double reflected = objective<Querval>(X, b.fs, b.work, nullptr).value;
  EXPECT_EQ((std::vector<double>{X[0], X[1], X[2], X[3], X[4]}), (std::vector<double>{20, 30, 5, -4, -1}));
  Vector mirror{20, 30, 5};
  EXPECT_EQ(objective<Querval>(mirror, b.fs, b.work, nullptr).value, reflected);
  EXPECT_NEAR(reflected, 100.0, 1e-6);  // the model gives 50 at this time
  // SOLKAR reflects only its two parameters.
  Vector Z{-30, -5, -1};
  objective<Solkar>(Z, b.fs, b.work, nullptr).value;
  EXPECT_EQ((std::vector<double>{Z[0], Z[1], Z[2]}), (std::vector<double>{30, 5, -1}));
  EXPECT_EQ(b.work.NCOUNT, 3);
}

TEST(Objective, BisquareWeights) {
  struct Case {
    const char* name;
    std::vector<double> residuals;
  };
  const Case cases[] = {
      {"one observation", {-10}},
      {"mixed", {-10, 3, 0, 5}},
      {"six, one non-zero: U = 1", {0, 0, 0, 0, 0, -4}},
      {"seven, one large positive", {14, 0, 0, 0, 0, 0, 0}},
      {"seven, one large negative", {0, 0, -14, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ResidualsAtTimeZero b(c.residuals, true);
    const double value = b.error();
    double sumabs = 0;
    for (double r : c.residuals) sumabs += std::fabs(r);
    const double BSCALE = 6 * sumabs / c.residuals.size();
    double expected = 0;
    for (size_t I = 0; I < c.residuals.size(); ++I) {
      const double u = c.residuals[I] / BSCALE;
      const double w = std::fabs(u) > 1 ? 0 : (1 - u * u) * (1 - u * u);
      EXPECT_DOUBLE_EQ(b.work.U[I], u) << c.name << ' ' << I;
      EXPECT_DOUBLE_EQ(b.work.W[I], w) << c.name << ' ' << I;
      expected += w * c.residuals[I] * c.residuals[I];
    }
    EXPECT_DOUBLE_EQ(value, expected) << c.name;
    for (size_t I = c.residuals.size(); I < MAXOBS; ++I) ASSERT_EQ(b.work.W[I], 0.0);
  }
  // The worked figures: one residual gives U = -1/6 and W = (35/36)^2.
  ResidualsAtTimeZero one({-10}, true);
  EXPECT_DOUBLE_EQ(one.error(), 100 * (35.0 / 36) * (35.0 / 36));
  EXPECT_NEAR(one.work.W[0], 0.945216, 1e-6);
  // A residual beyond BSCALE has no weight, whatever its sign.
  ResidualsAtTimeZero seven({14, 0, 0, 0, 0, 0, 0}, true);
  seven.error();
  EXPECT_EQ(seven.work.W[0], 0.0);
}

TEST(Objective, WeightedWithEveryResidualZero) {
  // BSCALE = 0: each observation fits exactly and keeps its full weight.
  ResidualsAtTimeZero b({0, 0, 0}, true);
  EXPECT_EQ(b.error(), 0.0);
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(b.work.U[I], 0.0);
    EXPECT_EQ(b.work.W[I], 1.0);
  }
}

}  // namespace
}  // namespace kin
