// TWENTY: the 20 curve times, the filling of the concentration column and the table lines.

#include "kinetics/stats/twenty.hpp"

#include <gtest/gtest.h>

#include "stats/stats_harness.hpp"
#include "support/reference_edit.hpp"

namespace kin {
namespace {

using test::FakeObjective;
using test::Harness;
namespace ref = test::ref;

// The objective's view of the table when TWENTY evaluates it; CALC = 10 x time.
struct Seen {
  int NOBS = 0;
  std::vector<double> times, concs;
};

// A run over `times` and `concs` (50.0 where none is given) whose curve evaluation is kept in `seen`.
struct CurveHarness : Harness {
  CurveHarness(const std::vector<double>& times, const std::vector<double>& concs, Seen& seen)
      : Harness(3, static_cast<int>(times.size()), {1.0, 2.0, 3.0}, [&seen](const Vector&, const FitData& fs, FitWork& work) {
    seen.NOBS = fs.NOBS;
    for (int I = 0; I < fs.NOBS; ++I) {
      seen.times.push_back(fs.DATA[I][0]);
      seen.concs.push_back(fs.DATA[I][1]);
      work.CALC[I] = 10 * fs.DATA[I][0];
    }
          return 0.0;
        }) {
    for (size_t I = 0; I < times.size(); ++I) {
      run.fit.DATA[I][0] = times[I];
      run.fit.DATA[I][1] = I < concs.size() ? concs[I] : 50.0;
    }
  }
};

std::string curve_line(double t, double calc) { return ref::G(15, 6, t) + std::string(27, ' ') + ref::G(15, 6, calc) + "\r\n"; }

TEST(Twenty, TimesFromTheRangeOverTwentyTwo) {
  Seen seen;
  CurveHarness h({0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22}, {}, seen);
  h.twenty();
  std::string expected = "    1.00000    " + std::string(27, ' ') + "    10.0000    \r\n";
  for (int k = 2; k <= 20; ++k) expected += curve_line(k, 10.0 * k);
  EXPECT_EQ(h.report.text(), expected);
  EXPECT_EQ(seen.NOBS, 20);
  EXPECT_EQ(h.run.fit.NOBS, 12);  // the curve's table is TWENTY's own
  EXPECT_EQ(h.run.fit.DATA[1][0], 2.0);
  EXPECT_EQ(h.work.NCOUNT, 1);
  EXPECT_EQ(h.screen.text(), "");
}

TEST(Twenty, TimeRangeFromTheExtremesWhereverTheyStand) {
  struct Case {
    std::vector<double> times;
    double first, step;
  };
  const Case cases[] = {
      {{5, 1, 23, 12}, 2.0, 1.0},       // unordered: TMIN = 1, TMAX = 23
      {{7, 7, 7}, 7.0, 0.0},            // all equal: DT = 0
      {{0.5, 0.5 + 2.2}, 0.6, 0.1},     // one observation range of 2.2
  };
  for (const Case& c : cases) {
    Seen seen;
    CurveHarness h(c.times, {}, seen);
    h.twenty();
    ASSERT_EQ(seen.times.size(), 20u);
    for (int k = 0; k < 20; ++k) EXPECT_NEAR(seen.times[k], c.first + c.step * k, 1e-12) << k;
  }
}

TEST(Twenty, TimesInTheUsersUnitAfterTheCurveIsEvaluatedInHours) {
  Seen seen;
  const double TFAC = 1.0 / 60.0;  // minutes
  CurveHarness h({0 * TFAC, 22 * TFAC, 11 * TFAC}, {}, seen);
  h.run.TFAC = TFAC;
  h.twenty();
  for (int k = 0; k < 20; ++k) EXPECT_NEAR(seen.times[k], (k + 1) * TFAC, 1e-12);
  EXPECT_EQ(h.report.text().substr(0, 59), "    1.00000    " + std::string(27, ' ') + "   0.166667    \r\n");
}

TEST(Twenty, NonPositiveConcentrationsAreFilledInOrder) {
  const double FLOOR = 1.0E-10;
  struct Case {
    std::vector<double> concs;  // rows beyond these hold 0.0
    std::vector<double> expected;
  };
  const Case cases[] = {
      // 2.0 and 1.0 end ten rows: the extrapolated 0.0 is not positive, nor what follows.
      {{9, 8, 7, 6, 5, 4, 3, 2.5, 2, 1},
       {9, 8, 7, 6, 5, 4, 3, 2.5, 2, 1, FLOOR, FLOOR, FLOOR, FLOOR, FLOOR, FLOOR, FLOOR, FLOOR, FLOOR, FLOOR}},
      // 5.0 and 4.0 extrapolate to 3, 2 and 1 before the floor.
      {{9, 8, 7, 6, 6, 6, 6, 6, 5, 4},
       {9, 8, 7, 6, 6, 6, 6, 6, 5, 4, 3, 2, 1, FLOOR, FLOOR, FLOOR, FLOOR, FLOOR, FLOOR, FLOOR}},
      // Rows 1 and 2 have nothing to extrapolate from; a negative entry inside is filled too.
      {{0, -1, 5, 6, -2, 8}, {FLOOR, FLOOR, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
  };
  for (const Case& c : cases) {
    Seen seen;
    std::vector<double> times;
    for (size_t I = 0; I < c.concs.size(); ++I) times.push_back(static_cast<double>(I));
    CurveHarness h(times, c.concs, seen);
    h.twenty();
    ASSERT_EQ(seen.concs.size(), 20u);
    for (int k = 0; k < 20; ++k) EXPECT_NEAR(seen.concs[k], c.expected[k], 1e-9 * (1 + c.expected[k])) << "row " << k + 1;
    for (int k = 0; k < 20; ++k)
      if (c.expected[k] == FLOOR) {
        EXPECT_NEAR(seen.concs[k], FLOOR, 1e-17) << "row " << k + 1;
      }
  }
}

TEST(Twenty, WithoutObservationsThereIsNoCurve) {
  Seen seen;
  CurveHarness h({}, {}, seen);
  h.twenty();
  EXPECT_EQ(h.report.text(), "");
  EXPECT_EQ(h.work.NCOUNT, 0);
}

}  // namespace
}  // namespace kin
