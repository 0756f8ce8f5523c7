// CONFINT over objectives whose crossings of the critical RSS are known.

#include "kinetics/stats/confint.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "stats/stats_harness.hpp"
#include "support/reference_edit.hpp"

namespace kin {
namespace {

using test::FakeObjective;
using test::Harness;
using test::records;
namespace ref = test::ref;

const std::string HEADING =
    records({"", "", " THE 95% CONFIDENCE INTERVALS ARE:", "", "    PARAMETER   BEST FIT        FROM             TO",
             "    ---------   ---------     ----------     ----------"});

std::string row(int I, double best, double from, double to) {
  return "      X(" + std::to_string(I) + ")   " + ref::G12(best) + "     " + ref::G12(from) + "    " +
         ref::G12(to) + "\r\n";
}

std::string stalled_row(int I, double best, double from) {
  return "      X(" + std::to_string(I) + ")   " + ref::G12(best) + "     " + ref::G12(from) + "    NO CONVERGENCE\r\n";
}

// Values of parameter J over the evaluations that moved it away from `best` in direction `sign`.
std::vector<double> trials(int J, double best, int sign) {
  std::vector<double> out;
  for (const Vector& v : FakeObjective::calls)
    if ((v[J] - best) * sign > 0) out.push_back(v[J]);
  return out;
}

TEST(Confint, CriticalRssForThreeParametersAndTwelveObservations) {
  Harness h(3, 12, {1.0, 2.0, 3.0}, [](const Vector& x, const FitData&, FitWork&) {
    return 3.0 + 100 * (std::pow(x[0] - 1, 2) + std::pow(x[1] - 2, 2) + std::pow(x[2] - 3, 2));
  });
  h.confint();
  // RSSCRIT = 3 * (1 + 3/9 * 3.86) = 6.86.
  EXPECT_EQ(h.report.text().substr(0, 87),
            " THE F STATISTIC FOR NP=   3 NOBS=  12 IS: 3.86    \r\n THE CRITICAL RSS IS:  6.860    \r\n");
  EXPECT_EQ(h.screen.text(), "");  // no trace without debug output
}

// Best fit 2.0, RSS = 1 + 0.5 |X(1) - 2|; 14 observations and one free parameter give
// RSSCRIT = 1 + 4.67/13 = 1.3592, crossed at 2 +- 0.7185.
TEST(Confint, WalksInTenthsThenBackInHundredthsWithTraceLines) {
  Harness h(3, 14, {2.0, 5.0, 7.0}, [](const Vector& x, const FitData&, FitWork&) { return 1 + 0.5 * std::fabs(x[0] - 2); }, 1);
  h.run.IFLAG = {0, 1, 1};
  h.confint();

  EXPECT_EQ(h.report.text(), records({" THE F STATISTIC FOR NP=   1 NOBS=  14 IS: 4.67    ",
                                      " THE CRITICAL RSS IS:  1.359    "}) +
                                 HEADING + "      X(1)      2.000            1.300           2.700    \r\n");

  auto t1 = [](double trial, double rss) {
    return " X(1)=  2.000     R(I)= " + ref::G(10, 4, trial) + " RSS= " + ref::G(10, 4, rss) + "  RSSCRIT=  1.359    \r\n";
  };
  auto t2 = [](double trial, double rss) {
    return "     X(1)=  2.000     R(I)= " + ref::G(10, 4, trial) + " RSS= " + ref::G(10, 4, rss) +
           "  RSSCRIT=  1.359    \r\n";
  };
  std::string expected = records({" THE F STATISTIC FOR NP=  1 AND NOBS= 14 (NOBS-NP= 13) IS: 4.67    ", "",
                                  " INTERPOLATION INFO:", " FRAC1= 0.0000E+00", " FRAC2= 0.0000E+00"});
  expected += " X(1)=  2.000     R(I)=  2.000     RSS=  1.000      RSSCRIT=  1.359    \r\n";
  expected += t1(2.2, 1.1) + t1(2.4, 1.2) + t1(2.6, 1.3);
  expected += t2(2.8, 1.4) + t2(2.78, 1.39) + t2(2.76, 1.38) + t2(2.74, 1.37) + t2(2.72, 1.36);
  // The lower search starts again from the best fit; only RSS carries over.
  expected += t1(2.0, 1.35) + t1(1.8, 1.1) + t1(1.6, 1.2) + t1(1.4, 1.3);
  expected += t2(1.2, 1.4) + t2(1.22, 1.39) + t2(1.24, 1.38) + t2(1.26, 1.37) + t2(1.28, 1.36);
  EXPECT_EQ(h.screen.text(), expected);
  EXPECT_EQ(h.work.NCOUNT, 19);  // the best fit, 4 + 5 upward, 4 + 5 downward
}

TEST(Confint, FixedParameterHasNoRowAndReducesTheDegreesOfFreedom) {
  Harness h(3, 12, {1.0, 2.0, 3.0}, [](const Vector& x, const FitData&, FitWork&) {
    return 1 + 10 * (std::fabs(x[0] - 1) + std::fabs(x[1] - 2) + std::fabs(x[2] - 3));
  });
  h.run.IFLAG = {0, 1, 0};
  h.confint();
  const std::string& text = h.report.text();
  // NFREE = 2, D = 10: F = 4.10, RSSCRIT = 1 + 2/10 * 4.10 = 1.82.
  EXPECT_EQ(text.substr(0, 87),
            " THE F STATISTIC FOR NP=   2 NOBS=  12 IS: 4.10    \r\n THE CRITICAL RSS IS:  1.820    \r\n");
  EXPECT_NE(text.find("      X(1)   "), std::string::npos);
  EXPECT_EQ(text.find("X(2)"), std::string::npos);
  EXPECT_NE(text.find("      X(3)   "), std::string::npos);
  for (const Vector& v : FakeObjective::calls) EXPECT_EQ(v[1], 2.0);
}

// RSS = 1 + |X(1) - 1| above the best fit and barely rising below it: RSSCRIT = 1 + 5.12/9.
TEST(Confint, LowerBoundStopsAtZeroWithoutEvaluatingThere) {
  Harness h(1, 10, {1.0}, [](const Vector& x, const FitData&, FitWork&) {
    return x[0] > 1 ? 1 + (x[0] - 1) : 1 + 1e-3 * (1 - x[0]);
  });
  h.confint();
  const std::string last = row(1, 1.0, 0.0, 1.56);
  EXPECT_EQ(h.report.text().substr(h.report.text().size() - last.size()), last);
  std::vector<double> down = trials(0, 1.0, -1);
  ASSERT_GE(down.size(), 18u);
  for (size_t k = 0; k < 9; ++k) EXPECT_NEAR(down[k], 0.9 - 0.1 * k, 1e-6);  // tenths while non-negative
  for (size_t k = 9; k < down.size(); ++k) {
    EXPECT_NEAR(down[k - 1] - down[k], 0.01, 1e-6);  // then hundredths
    EXPECT_GT(down[k], 0.0);                         // 0 itself is never evaluated
  }
  EXPECT_LT(down.back(), 0.0101);
}

TEST(Confint, ParameterWithoutEffectStallsAndRunsDownToZero) {
  Harness h(2, 12, {3.0, 0.5}, [](const Vector& x, const FitData&, FitWork&) { return 2.0 + 10 * std::fabs(x[1] - 0.5); });
  h.confint();
  // RSSCRIT = 2 (1 + 2/10 * 4.10) = 3.64
  EXPECT_NE(h.report.text().find(" THE CRITICAL RSS IS:  3.640    \r\n"), std::string::npos);
  EXPECT_NE(h.report.text().find(stalled_row(1, 3.0, 0.0)), std::string::npos);
  EXPECT_EQ(trials(0, 3.0, +1).size(), 2u);  // the second upward step stalls
  EXPECT_NE(h.report.text().find("      X(2)   "), std::string::npos);
}

TEST(Confint, BestFitOfZeroEnds) {
  Harness h(2, 12, {0.0, 1.0}, [](const Vector& x, const FitData&, FitWork&) { return 1.0 + std::fabs(x[1] - 1.0); });
  h.confint();
  EXPECT_NE(h.report.text().find(stalled_row(1, 0.0, 0.0)), std::string::npos);
  EXPECT_LT(FakeObjective::calls.size(), 100u);
}

TEST(Confint, BestFitTooSmallToStepFromEnds) {
  // Tenths and hundredths of the smallest positive double round to 0.
  const double tiny = std::numeric_limits<double>::denorm_min();
  Harness h(2, 12, {tiny, 1.0}, [](const Vector& x, const FitData&, FitWork&) { return 1.0 + std::fabs(x[1] - 1.0); });
  h.confint();
  EXPECT_NE(h.report.text().find(stalled_row(1, tiny, 0.0)), std::string::npos) << h.report.text();
  EXPECT_LT(FakeObjective::calls.size(), 100u);
}

// Each upward step raises RSS by about 1.0E-3 percent: no stall, and RSSCRIT = 1 + 4.84/11
// lies 44,000 coarse steps (4400 times the best-fit value) away.
double slow_rise(const Vector& x, const FitData&, FitWork&) { return 1 + 1e-4 * std::fabs(x[0] - 1); }

TEST(Confint, CrossingFarAboveTheBestFitGivesItsNumber) {
  Harness h(1, 12, {1.0}, slow_rise);
  h.confint();
  EXPECT_NE(h.report.text().find(row(1, 1.0, 0.0, 4401.0)), std::string::npos) << h.report.text();
  EXPECT_GT(trials(0, 1.0, +1).size(), 44000u);
}

// The guard ends each search after its number of evaluations, whatever the objective does.
TEST(Confint, GuardEndsSearchesThatWouldRunForEver) {
  struct Case {
    const char* what;
    double (*objective)(const Vector&, const FitData&, FitWork&);
    std::string row;
    int evaluations;  // the best fit and the four searches
  };
  const Case cases[] = {
      // The upward coarse search, still below RSSCRIT after 1000 steps; the downward one
      // takes 9 tenths and 9 hundredths to the floor.
      {"slow rise", slow_rise, stalled_row(1, 1.0, 0.0), 1 + 1000 + 9 + 9},
      // Above RSSCRIT everywhere but at the best fit itself, which the trials never hit:
      // both fine searches pass it and run on.
      {"spike", [](const Vector& x, const FitData&, FitWork&) { return x[0] == 1.0 ? 1.0 : 100.0; },
       "      X(1)   " + ref::G12(1.0) + "     NO CONVERGENCE  NO CONVERGENCE\r\n", 1 + (1 + 1000) + (1 + 1000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h(1, 12, {1.0}, c.objective);
    h.confint(ConfintOptions{1000});
    EXPECT_NE(h.report.text().find(c.row), std::string::npos) << h.report.text();
    EXPECT_EQ(h.work.NCOUNT, c.evaluations);
  }
}

TEST(Confint, PerfectFitGivesThePointItself) {
  Harness h(2, 12, {4.0, 0.25}, [](const Vector& x, const FitData&, FitWork&) {
    return std::pow(x[0] - 4.0, 2) + std::pow(x[1] - 0.25, 2);
  });
  h.confint();
  EXPECT_EQ(h.report.text(), records({" THE F STATISTIC FOR NP=   2 NOBS=  12 IS: 4.10    ",
                                      " THE CRITICAL RSS IS: 0.0000E+00"}) +
                                 HEADING + row(1, 4.0, 4.0, 4.0) + row(2, 0.25, 0.25, 0.25));
}

TEST(Confint, NoMoreObservationsThanEstimatedParameters) {
  struct Case {
    int NOBS;
    std::array<int, MAXPAR> IFLAG;
    const char* line;
  };
  const Case cases[] = {
      {3, {0, 0, 0}, " NO CONFIDENCE INTERVALS: NOBS=   3 IS NOT GREATER THAN NP=   3\r\n"},
      {0, {0, 0, 0}, " NO CONFIDENCE INTERVALS: NOBS=   0 IS NOT GREATER THAN NP=   3\r\n"},
      {2, {1, 0, 0}, " NO CONFIDENCE INTERVALS: NOBS=   2 IS NOT GREATER THAN NP=   2\r\n"},
  };
  for (const Case& c : cases) {
    Harness h(3, c.NOBS, {1.0, 2.0, 3.0}, [](const Vector&, const FitData&, FitWork&) { return 0.0; }, 1);
    h.run.IFLAG = c.IFLAG;
    h.confint();
    EXPECT_EQ(h.report.text(), c.line);
    EXPECT_EQ(h.screen.text(), "");
    EXPECT_EQ(h.work.NCOUNT, 1);
  }
}

// An evaluation without a value ends the section where it happens, and its status is
// returned: at the best fit nothing is written, within the second parameter's search the
// first parameter's row stays and no other.
TEST(Confint, AnEvaluationWithoutAValueEndsTheSectionThere) {
  auto bowl = [](const Vector& x, const FitData&, FitWork&) {
    return 1 + std::pow(x[0] - 2, 2) + std::pow(x[1] - 5, 2);
  };
  Harness whole(2, 14, {2.0, 5.0, 0.0}, bowl);
  whole.confint();
  const long first_row_done = [] {
    long n = 0;
    for (const Vector& v : FakeObjective::calls) {
      if (v[1] != 5.0) break;
      ++n;
    }
    return n;
  }();
  const std::string first_row = whole.report.text().substr(0, whole.report.text().find("      X(2)"));
  ASSERT_GT(first_row_done, 2);

  for (const std::size_t at : {std::size_t{1}, static_cast<std::size_t>(first_row_done + 3)}) {
    Harness h(2, 14, {2.0, 5.0, 0.0}, bowl);
    FakeObjective::fails_at = at;
    const ObjectiveStatus s = h.confint();
    EXPECT_EQ(s.unconverged_observation, 7) << at;
    EXPECT_EQ(FakeObjective::calls.size(), at);
    EXPECT_EQ(h.report.text(), at == 1 ? "" : first_row) << at;
  }
}

TEST(Confint, AllParametersFixedWritesNothing) {
  Harness h(3, 12, {1.0, 2.0, 3.0}, [](const Vector&, const FitData&, FitWork&) { return 1.0; }, 1);
  h.run.IFLAG = {1, 1, 1};
  h.confint();
  EXPECT_EQ(h.report.text(), "");
  EXPECT_EQ(h.screen.text(), "");
  EXPECT_EQ(h.work.NCOUNT, 0);
}

}  // namespace
}  // namespace kin
