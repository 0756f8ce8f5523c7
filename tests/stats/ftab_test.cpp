// The constant F table against its generator, and the generator's
// incomplete beta, quantile and rounding against closed forms and known
// values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "kinetics/stats/ftab_data.hpp"
#include "tools/fgen/fquantile.hpp"

namespace {

using kin::FTAB;
using kin::fgen::f_cdf;
using kin::fgen::f_quantile;
using kin::fgen::f_upper_tail;
using kin::fgen::ftab_entry;
using kin::fgen::ftab_row_df;
using kin::fgen::incomplete_beta;
using kin::fgen::round3_half_up;

// Entry i holds the denominator degrees of freedom of table row i + 1: the row number itself up to
// 30, then 40 for row 31 and 60 for row 32. The closed-form checks also use these values as
// numerator degrees of freedom.
constexpr int kTableDfs[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                             17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 40, 60};

// ---------------------------------------------------------------------------
// The committed table.

TEST(FtabData, EveryCellEqualsTheGeneratorsEntry) {
  for (int row = 1; row <= 32; ++row) {
    for (int col = 1; col <= 10; ++col) {
      // The comparison is exact, so the entry is narrowed to float first; 3.86 as a double is not
      // equal to 3.86f widened to double. Rows and columns count from 1 in the generator and from
      // 0 in FTAB.
      EXPECT_EQ(FTAB[row - 1][col - 1], static_cast<float>(ftab_entry(row, col)))
          << "row " << row << " (df " << ftab_row_df(row) << "), col " << col;
    }
  }
}

TEST(FtabData, ReferenceRowsAreExact) {
  struct Row {
    int row;
    float values[10];
  };
  // These literals do not come from the generator, so they also catch an error that the table and
  // the generator share. Rows 31 and 32 are the ones for 40 and 60 degrees of freedom.
  const Row rows[] = {
      {1, {161.0f, 200.0f, 216.0f, 225.0f, 230.0f, 234.0f, 237.0f, 239.0f, 241.0f, 242.0f}},
      {2, {18.5f, 19.0f, 19.2f, 19.2f, 19.3f, 19.3f, 19.4f, 19.4f, 19.4f, 19.4f}},
      {3, {10.1f, 9.55f, 9.28f, 9.12f, 9.01f, 8.94f, 8.89f, 8.85f, 8.81f, 8.79f}},
      {10, {4.96f, 4.10f, 3.71f, 3.48f, 3.33f, 3.22f, 3.14f, 3.07f, 3.02f, 2.98f}},
      {30, {4.17f, 3.32f, 2.92f, 2.69f, 2.53f, 2.42f, 2.33f, 2.27f, 2.21f, 2.16f}},
      {31, {4.08f, 3.23f, 2.84f, 2.61f, 2.45f, 2.34f, 2.25f, 2.18f, 2.12f, 2.08f}},
      {32, {4.00f, 3.15f, 2.76f, 2.53f, 2.37f, 2.25f, 2.17f, 2.10f, 2.04f, 1.99f}},
  };
  for (const Row& r : rows) {
    for (int col = 1; col <= 10; ++col) {
      EXPECT_EQ(FTAB[r.row - 1][col - 1], r.values[col - 1]) << "row " << r.row << ", col " << col;
    }
  }
  // The row is the denominator and the column the numerator: the quantile 3.8625... rounds to
  // 3.86, and 4.4589... below to 4.46.
  EXPECT_EQ(FTAB[9 - 1][3 - 1], 3.86f);  // F(0.95; 3, 9)
  EXPECT_EQ(FTAB[8 - 1][2 - 1], 4.46f);  // F(0.95; 2, 8)
}

TEST(FtabData, RowsMapToDenominatorDf) {
  for (int row = 1; row <= 32; ++row) EXPECT_EQ(ftab_row_df(row), kTableDfs[row - 1]);
}

// ---------------------------------------------------------------------------
// Quantiles.

TEST(FQuantile, KnownUpperFivePercentPoints) {
  struct Case {
    int v1, v2;
    double value;
  };
  const Case cases[] = {
      {1, 1, 161.4476387976},  {2, 1, 199.5},          {1, 30, 4.1708767858},
      {10, 60, 1.9925919966},  {3, 9, 3.8625483576},   {2, 8, 4.4589701075},
      {10, 5, 4.7350630697},
  };
  for (const Case& c : cases) {
    // The bound is relative because the values run from about 2 to 200, and it leaves room for the
    // ten decimals to which the constants are given.
    EXPECT_NEAR(f_quantile(0.95, c.v1, c.v2), c.value, 1e-9 * c.value)
        << "F(0.95; " << c.v1 << ", " << c.v2 << ")";
  }
  const double t = std::tan(0.95 * std::numbers::pi / 2.0);  // F(1, 1) is a squared Cauchy
  // P(F <= x) = (2/pi) atan(sqrt(x)), so 0.95 gives sqrt(x) = tan(0.95 pi/2), about 12.706, whose
  // square is about 161.45.
  EXPECT_NEAR(f_quantile(0.95, 1, 1), t * t, 1e-12 * t * t);
}

TEST(FQuantile, MatchesClosedFormsForTwoDegreesOfFreedom) {
  for (int v : kTableDfs) {
    // v1 = 2: P(F > x) = (1 + 2x/v2)^(-v2/2).
    const double a = 0.5 * v * (std::pow(0.05, -2.0 / v) - 1.0);
    // Setting the tail to 0.05 and solving for x gives a. For v = 1 that is 0.5 * (400 - 1) =
    // 199.5, for v = 2 it is 20 - 1 = 19.
    EXPECT_NEAR(f_quantile(0.95, 2, v), a, 1e-12 * a) << "v1 = 2, v2 = " << v;
    // v2 = 2: P(F <= x) = (v1 x / (v1 x + 2))^(v1/2).
    const double u = std::pow(0.95, 2.0 / v);
    const double b = 2.0 * u / (v * (1.0 - u));
    // Here u stands for v1 x / (v1 x + 2), solved for x. For v = 2, u = 0.95 and b = 1.9 / 0.1 =
    // 19, the same value as from the other formula.
    EXPECT_NEAR(f_quantile(0.95, v, 2), b, 1e-12 * b) << "v1 = " << v << ", v2 = 2";
  }
}

TEST(FQuantile, CdfAtQuantileRecoversProbability) {
  for (int v2 : kTableDfs) {
    for (int v1 = 1; v1 <= 10; ++v1) {
      const double q = f_quantile(0.95, v1, v2);
      EXPECT_NEAR(f_cdf(q, v1, v2), 0.95, 1e-12) << "v1 = " << v1 << ", v2 = " << v2;
      // The upper tail is checked on its own and ten times more tightly than the cdf, as it is the
      // smaller of the two probabilities.
      EXPECT_NEAR(f_upper_tail(q, v1, v2), 0.05, 1e-13) << "v1 = " << v1 << ", v2 = " << v2;
    }
  }
  // Lower-tail and central probabilities go through the other branch.
  const std::pair<int, int> kDfPairs[] = {{1, 1}, {3, 7}, {10, 60}, {60, 3}};
  for (double p : {1e-6, 0.01, 0.3, 0.5, 0.9, 0.999}) {
    for (const auto& [v1, v2] : kDfPairs) {
      const double q = f_quantile(p, v1, v2);
      // The bound shrinks with p but stops at p = 1e-3: it is 9e-13 for p = 0.9 and 1e-15 for p =
      // 1e-6, where a purely relative bound would ask for 1e-18.
      EXPECT_NEAR(f_cdf(q, v1, v2), p, 1e-12 * std::max(p, 1e-3)) << "p = " << p << ", v1 = " << v1
                                                                   << ", v2 = " << v2;
    }
  }
}

TEST(FQuantile, IncreasesWithProbability) {
  // Starting from 0 makes the first comparison check that the quantile is positive.
  double last = 0.0;
  for (double p : {0.05, 0.25, 0.5, 0.75, 0.95, 0.99}) {
    const double q = f_quantile(p, 4, 12);
    EXPECT_GT(q, last) << "p = " << p;
    last = q;
  }
}

// The probability must lie strictly between 0 and 1 and the degrees of freedom must be at least 1.
// For table entries, the values just outside rows 1 to 32 and columns 1 to 10 are tried.
TEST(FQuantile, RejectsBadArguments) {
  EXPECT_THROW(f_quantile(0.0, 1, 1), std::invalid_argument);
  EXPECT_THROW(f_quantile(1.0, 1, 1), std::invalid_argument);
  EXPECT_THROW(f_quantile(0.95, 0, 5), std::invalid_argument);
  EXPECT_THROW(f_cdf(1.0, 3, 0), std::invalid_argument);
  EXPECT_THROW(ftab_entry(0, 1), std::out_of_range);
  EXPECT_THROW(ftab_entry(33, 1), std::out_of_range);
  EXPECT_THROW(ftab_entry(1, 0), std::out_of_range);
  EXPECT_THROW(ftab_entry(1, 11), std::out_of_range);
}

// ---------------------------------------------------------------------------
// Incomplete beta.

TEST(IncompleteBeta, ClosedFormsAndSymmetry) {
  // Binary fractions, so that 1 - x is exact and the symmetry check compares
  // like with like.
  const double xs[] = {0x1p-27, 0x1p-10, 0.1875, 0.5, 0.78125, 1.0 - 0x1p-10, 1.0 - 0x1p-30};
  for (double x : xs) {
    for (double s : {0.5, 1.0, 2.5, 7.0, 30.0}) {
      // I_x(1, b) = 1 - (1 - x)^b; expm1 and log1p keep the digits that the plain subtraction
      // would lose when x is as small as 2^-27.
      EXPECT_NEAR(incomplete_beta(x, 1.0, s), -std::expm1(s * std::log1p(-x)), 1e-14)
          << "I_x(1, b), x = " << x << ", b = " << s;
      EXPECT_NEAR(incomplete_beta(x, s, 1.0), std::pow(x, s), 1e-14)
          << "I_x(a, 1), x = " << x << ", a = " << s;
      EXPECT_NEAR(incomplete_beta(x, s, 3.5) + incomplete_beta(1.0 - x, 3.5, s), 1.0, 1e-14)
          << "symmetry, x = " << x << ", a = " << s;
    }
    // I_x(1/2, 1/2) is the arcsine distribution; take asin on its
    // well-conditioned side.
    const double arcsine = x <= 0.5 ? 2.0 / std::numbers::pi * std::asin(std::sqrt(x))
                                    : 1.0 - 2.0 / std::numbers::pi * std::asin(std::sqrt(1.0 - x));
    EXPECT_NEAR(incomplete_beta(x, 0.5, 0.5), arcsine, 1e-14) << "x = " << x;
  }
  // The log-gamma prefactor limits accuracy to a few parts in 1e14 at the
  // largest parameters the table uses (v2 = 60, so b = 30).
  for (double a : {0.5, 3.0, 15.0, 30.0}) EXPECT_NEAR(incomplete_beta(0.5, a, a), 0.5, 1e-13);
  // At the two ends of the range the result must be exact, with no tolerance.
  EXPECT_EQ(incomplete_beta(0.0, 2.0, 3.0), 0.0);
  EXPECT_EQ(incomplete_beta(1.0, 2.0, 3.0), 1.0);
}

// ---------------------------------------------------------------------------
// Rounding.

TEST(Round3HalfUp, RoundsToThreeFiguresWithHalvesUp) {
  struct Case {
    double in, out;
  };
  // Decimal halves such as 2.345 have no exact double, yet they must round up whichever side the
  // stored value falls on. 9.995 and 99.95 carry into the next power of ten, negative halves move
  // away from zero (-2.345 to -2.35), and zero stays zero.
  const Case cases[] = {
      {199.5, 200.0},       {199.49999, 199.0},  {161.4476387, 161.0}, {18.51, 18.5},
      {2.345, 2.35},        {2.3449999, 2.34},   {2.355, 2.36},        {9.995, 10.0},
      {99.95, 100.0},       {9.55, 9.55},        {1.0, 1.0},           {100.0, 100.0},
      {0.0012345, 0.00123}, {0.0012355, 0.00124}, {123456.0, 123000.0}, {1235000.0, 1240000.0},
      {-2.345, -2.35},      {-2.344, -2.34},     {0.0, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(round3_half_up(c.in), c.out) << "in = " << c.in;
  }
}

TEST(Round3HalfUp, TableQuantilesSitWellClearOfRoundingBoundaries) {
  // Apart from F(2, 1) = 199.5, which is on a boundary by construction, every
  // entry must be far enough from a half step that the quantile's own error
  // (about 1e-14 relative) cannot move it across.
  for (int row = 1; row <= 32; ++row) {
    for (int col = 1; col <= 10; ++col) {
      // The two shifted values would round to 199 and 200 here.
      if (row == 1 && col == 2) continue;
      const double q = f_quantile(0.95, col, ftab_row_df(row));
      // If both shifted values round alike, no half step lies between them; the shift of 1e-10 is
      // about ten thousand times the quantile's own error.
      EXPECT_EQ(round3_half_up(q * (1.0 - 1e-10)), round3_half_up(q * (1.0 + 1e-10)))
          << "row " << row << ", col " << col << ", quantile " << q;
    }
  }
}

}  // namespace
