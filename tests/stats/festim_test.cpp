// FESTIM: the table lookup, the interpolation between the rows for 30, 40 and 60, the
// weights kept between calls and the debug report.

#include "kinetics/stats/festim.hpp"

#include <gtest/gtest.h>

#include "kinetics/records/units.hpp"
#include "kinetics/stats/ftab_data.hpp"
#include "stats/stats_harness.hpp"

namespace kin {
namespace {

using test::records;

double festim(int NOBS, int NP, FestimState& st) {
  BufferUnit screen;
  return FESTIM(NOBS, NP, 0, st, screen);
}

TEST(Festim, ValuesAcrossTheDenominatorRange) {
  struct Case {
    int NOBS, NP;
    double expected;
    double FRAC1;  // weight of the upper row; 0 where the call does not interpolate (fresh weights)
  };
  const Case cases[] = {
      {12, 3, 3.86, 0},                       // D = 9
      {10, 2, 4.46, 0},                       // D = 8
      {2, 1, 161.0, 0},                       // D = 1
      {32, 2, 3.32, 0},                       // D = 30: the row itself
      {33, 2, 0.9 * 3.32 + 0.1 * 3.23, 0.1},  // D = 31, about 3.311
      {36, 1, (4.17 + 4.08) / 2, 0.5},        // D = 35
      {42, 2, 3.23, 0},                       // D = 40: the row for 40
      {52, 2, (3.23 + 3.15) / 2, 0.5},        // D = 50
      {60, 1, 0.95 * 4.00 + 0.05 * 4.08, 0.95},  // D = 59
      {63, 3, 2.76, 0},                       // D = 60: the row for 60
      {90, 3, 2.76, 0},                       // D = 87, beyond the table: the row for 60
      {3, 3, 0.0, 0},                         // D = 0: no critical value
      {0, 2, 0.0, 0},                         // D < 0
  };
  for (const Case& c : cases) {
    FestimState st;
    EXPECT_NEAR(festim(c.NOBS, c.NP, st), c.expected, 2e-6) << "NOBS " << c.NOBS << " NP " << c.NP;
    EXPECT_NEAR(st.FRAC1, c.FRAC1, 1e-15) << "NOBS " << c.NOBS << " NP " << c.NP;
    if (c.FRAC1 != 0) {
      EXPECT_NEAR(st.FRAC2, 1 - c.FRAC1, 1e-15) << "NOBS " << c.NOBS << " NP " << c.NP;
    }
  }
}

TEST(Festim, LooksUpEveryCellOfTheTableUpToThirty) {
  FestimState st;
  for (int NP = 1; NP <= 10; ++NP)
    for (int D = 1; D <= 30; ++D)
      EXPECT_EQ(festim(NP + D, NP, st), static_cast<double>(FTAB[D - 1][NP - 1])) << "NP " << NP << " D " << D;
  EXPECT_EQ(festim(1 + 40, 1, st), static_cast<double>(FTAB[30][0]));
  EXPECT_EQ(festim(10 + 60, 10, st), static_cast<double>(FTAB[31][9]));
}

TEST(Festim, WeightsKeepTheirValuesWhenNotInterpolating) {
  FestimState st;
  festim(12, 3, st);  // D = 9
  EXPECT_EQ(st.FRAC1, 0.0);
  EXPECT_EQ(st.FRAC2, 0.0);
  festim(35, 2, st);  // D = 33
  EXPECT_NEAR(st.FRAC1, 0.3, 1e-15);
  EXPECT_NEAR(st.FRAC2, 0.7, 1e-15);
  festim(32, 2, st);  // D = 30
  festim(62, 2, st);  // D = 60
  EXPECT_NEAR(st.FRAC1, 0.3, 1e-15);
  festim(42, 2, st);  // D = 40 interpolates with weight 0 on the row for 60
  EXPECT_EQ(st.FRAC1, 0.0);
  EXPECT_EQ(st.FRAC2, 1.0);
}

TEST(Festim, DebugReportHasFiveLinesOnTheScreenOnly) {
  FestimState st;
  BufferUnit screen;
  FESTIM(37, 2, 1, st, screen);  // D = 35
  EXPECT_EQ(screen.text(), records({" THE F STATISTIC FOR NP=  2 AND NOBS= 37 (NOBS-NP= 35) IS: 3.27    ", "",
                                    " INTERPOLATION INFO:", " FRAC1= 0.5000    ", " FRAC2= 0.5000    "}));
  screen.clear();
  FESTIM(42, 2, 1, st, screen);  // D = 40
  EXPECT_EQ(screen.text(), records({" THE F STATISTIC FOR NP=  2 AND NOBS= 42 (NOBS-NP= 40) IS: 3.23    ", "",
                                    " INTERPOLATION INFO:", " FRAC1= 0.0000E+00", " FRAC2=  1.000    "}));
  screen.clear();
  FESTIM(3, 1, 1, st, screen);  // D = 2, no interpolation: the weights of the last call
  EXPECT_EQ(screen.text(), records({" THE F STATISTIC FOR NP=  1 AND NOBS=  3 (NOBS-NP=  2) IS: 18.5    ", "",
                                    " INTERPOLATION INFO:", " FRAC1= 0.0000E+00", " FRAC2=  1.000    "}));
  for (int IDEBUG : {0, 2}) {
    screen.clear();
    FESTIM(37, 2, IDEBUG, st, screen);
    EXPECT_EQ(screen.text(), "");
  }
}

}  // namespace
}  // namespace kin
