// The root search: its bracket and result trace lines byte for byte, the cases that end
// without a bisection, the non-convergence stop, and a randomised sweep over extreme values.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <random>
#include <string>

#include "console/keyboard.hpp"
#include "console/search_screen.hpp"
#include "kinetics/objective/objective.hpp"
#include "kinetics/records/failure.hpp"
#include "kinetics/records/units.hpp"
#include "objective/zero_function_list.hpp"
#include "kinetics/laws/enzyme.hpp"
#include "kinetics/laws/growth.hpp"
#include "support/reference_edit.hpp"

namespace kin {
namespace {

using test::ref::G12;
using test::ref::I;

const std::string NL = "\r\n";

std::string bracket_line(int obs, int iter, double s1, double s2) {
  return NL + " I= " + I(4, obs) + "  ITER = " + I(3, iter) + " S1= " + G12(s1) + "  S2=" + G12(s2) + NL;
}

std::string bracket_line_fy2(int obs, int iter, double s1, double s2, double fy2) {
  return NL + " I= " + I(4, obs) + "  ITER = " + I(3, iter) + " S1= " + G12(s1) + "  S2=" + G12(s2) +
         " FY2 = " + G12(fy2) + NL;
}

// Line B; a ZERO field of "?" stands for a residual of FY too small to predict, which
// must then print below 1.0E-10 in magnitude.
const std::string TINY = "?";
std::string result_line(const std::string& zero, double snew, double chck) {
  return " ZERO= " + zero + " NEW S= " + G12(snew) + " CHCK = " + G12(chck) + NL;
}
std::string result_line(double zero, double snew, double chck) { return result_line(G12(zero), snew, chck); }

void expect_screen(const std::string& actual, const std::string& expected) {
  std::string e = expected;
  for (size_t at; (at = e.find(TINY)) != std::string::npos;) {
    ASSERT_EQ(actual.substr(0, at), e.substr(0, at)) << "whole screen:\n" << actual;
    const std::string field = actual.substr(at, 12);
    EXPECT_LT(std::fabs(std::strtod(field.c_str(), nullptr)), 1e-10) << field;
    EXPECT_NE(field.find("E-1"), std::string::npos) << field;
    e.replace(at, TINY.size(), field);
  }
  EXPECT_EQ(actual, e);
}

// ERROR with the trace on, its screen and its keyboard.
struct TracedError {
  BufferUnit screen;
  StringLineSource keys{"\n"};
  Keyboard keyboard{keys, screen};
  Console con{screen, keyboard};
  FitData fs;
  FitWork work;

  TracedError(double S0, double C2, std::initializer_list<std::pair<double, double>> rows) {
    fs.S0 = S0;
    fs.C2 = C2;
    fs.NVAR = 2;
    for (auto [t, c] : rows) {
      fs.DATA[fs.NOBS][0] = t;
      fs.DATA[fs.NOBS][1] = c;
      ++fs.NOBS;
    }
  }
  template <class M>
  std::string run(Vector X) {
    screen.clear();
    ScreenRootTrace trace(screen, M::TRACE_BRACKET, M::TRACE_FY2);
    objective<M>(X, fs, work, &trace);
    return screen.text();
  }
};

constexpr double T_QUERVAL = 19.158883083359672;
constexpr double T_PIVRAXEN = 17.908883083359672;
constexpr double T_SOLKAR = 14.158883083359672;

TEST(RootSearchTrace, DecreasingModelHalvesS1ThenBisects) {
  // QUERVAL's worked example from 60: S2 = 120 is shown before the cap, 60 lies above
  // the root, 30 below; the bisection starts from SNEG = 100 with DS = -70.
  TracedError b(100, 10, {{T_QUERVAL, 60}});
  expect_screen(b.run<Querval>({20, 30, 5}),
                bracket_line(1, 1, 60, 120) + bracket_line(1, 2, 30, 100) + result_line(TINY, 50, std::ldexp(70.0, -46)));
}

TEST(RootSearchTrace, IncreasingModelHalvesS1ThenBisects) {
  // SOLKAR: FY rises with S, so FY1 > 0 means S1 lies above the root.
  TracedError b(100, 0, {{T_SOLKAR, 60}});
  expect_screen(b.run<Solkar>({30, 5}),
                bracket_line(1, 1, 60, 120) + bracket_line(1, 2, 30, 100) + result_line(TINY, 50, std::ldexp(70.0, -46)));
}

TEST(RootSearchTrace, MeasurementAboveS0IsHalvedUntilTheSignChanges) {
  TracedError b(100, 10, {{T_QUERVAL, 150}});
  expect_screen(b.run<Querval>({20, 30, 5}), bracket_line(1, 1, 150, 300) + bracket_line(1, 2, 75, 100) +
                                                 bracket_line(1, 3, 37.5, 100) +
                                                 result_line(TINY, 50, std::ldexp(62.5, -46)));
}

TEST(RootSearchTrace, PivraxenCarriesFy2AcrossObservationsAndCalls) {
  // Observation 2 (t = 0, S0 measured) ends at its first step; FY2 shown on its bracket line is
  // the last one of observation 1, and the next call starts with FY2 = FY(S0) at t = 0.
  TracedError b(100, 0, {{T_PIVRAXEN, 60}, {0, 100}});
  const double fy_s0 = -5 * T_PIVRAXEN;
  const std::string obs2 = bracket_line_fy2(2, 1, 100, 200, fy_s0) + result_line(0, 100, 0);
  expect_screen(b.run<Pivraxen>({30, 200, 5}),
                bracket_line_fy2(1, 1, 60, 120, 0.0) + bracket_line_fy2(1, 2, 30, 100, fy_s0) +
                    result_line(TINY, 50, std::ldexp(70.0, -46)) + obs2);
  expect_screen(b.run<Pivraxen>({30, 200, 5}),
                bracket_line_fy2(1, 1, 60, 120, 0.0) + bracket_line_fy2(1, 2, 30, 100, fy_s0) +
                    result_line(TINY, 50, std::ldexp(70.0, -46)) + obs2);
}

TEST(RootSearchTrace, CasesThatEndWithoutBisection) {
  // t = 0 with a measurement below S0: S2 doubles to the cap, where FY2 = 0.
  TracedError zero_time(100, 10, {{0, 40}});
  expect_screen(zero_time.run<Querval>({20, 30, 5}), bracket_line(1, 1, 40, 80) + bracket_line(1, 2, 40, 160) + result_line(0, 100, 0));
  // t = 0 and the measurement equal to S0: FY1 = 0 at the first step.
  TracedError exact(100, 10, {{0, 100}});
  expect_screen(exact.run<Varso>({5, 0.5, 0.2}), bracket_line(1, 1, 100, 200) + result_line(0, 100, 0));
  // t < 0: the root lies above S0, which is the nearest concentration of the range.
  TracedError negative(100, 0, {{-3, 40}});
  expect_screen(negative.run<Solkar>({30, 5}),
                bracket_line(1, 1, 40, 80) + bracket_line(1, 2, 40, 160) + result_line(G12(-15), 100, 0));
  // A measurement above S0 that solves FY exactly (t < 0) is outside the range: S0.
  TracedError above(100, 0, {{-4, 120}});
  expect_screen(above.run<Solkar>({0, 5}), bracket_line(1, 1, 120, 240) + result_line(G12(-20), 100, 0));
  // A zero KI: the reaction stands still; one bracket line and one result line.
  TracedError frozen(100, 0, {{5, 60}});
  expect_screen(frozen.run<Pivraxen>({30, 0, 5}), bracket_line_fy2(1, 1, 60, 120, 0.0) + result_line(0, 100, 0));
}

TEST(RootSearchTrace, HalvingWithoutBracketReturnsExhaustedSubstrate) {
  // SOLKAR with KS = 0: FY = S - S0 + Umax t stays above 5 on (0, S0] at t = 21.
  TracedError b(100, 0, {{21, 60}});
  const std::string screen = b.run<Solkar>({0, 5});
  std::string expected;
  for (int k = 0; k < 123; ++k) expected += bracket_line(1, k + 1, std::ldexp(60.0, -k), k == 0 ? 120 : 100);
  // 60/2^123 is the first halving below 1.0E-35; FY1 is that of the step before.
  expected += result_line(std::ldexp(60.0, -122) + 5, 0.0, std::ldexp(60.0, -123));
  EXPECT_EQ(screen, expected);
  EXPECT_EQ(b.work.CALC[0], 0.0);
  EXPECT_EQ(b.work.RES[0], 60.0);
}

TEST(RootSearchTrace, UnusableMeasurementStartsFromS0) {
  // VARSO's worked example: XB turns non-positive at S0 + X0/YLD = 120.
  for (double measured : {0.0, -5.0, double(NAN), double(INFINITY), 120.0, 500.0}) {
    TracedError b(100, 10, {{6.669212790196697, measured}});
    const std::string screen = b.run<Varso>({5, 0.5, 0.2});
    EXPECT_EQ(screen.substr(0, bracket_line(1, 1, 100, 200).size()), bracket_line(1, 1, 100, 200)) << measured;
    EXPECT_NEAR(b.work.CALC[0], 50.0, 1e-9) << measured;
  }
  // Just below that point the measurement itself is the start.
  TracedError b(100, 10, {{6.669212790196697, 119.0}});
  EXPECT_EQ(b.run<Varso>({5, 0.5, 0.2}).substr(0, bracket_line(1, 1, 119, 238).size()), bracket_line(1, 1, 119, 238));
}

TEST(RootSearch, NonConvergenceIsReportedAndTheConsoleShowsThePause) {
  // A bracket of about 5E19 mg/L cannot be halved below 1.0E-12 in 100 steps.
  TracedError b(1e20, 0, {{10, 1e19}});
  Vector X{1e19, 2e18};
  for (bool fast : {false, true}) {
    b.fs.fast_search = fast;
    const Evaluation e = objective<Solkar>(X, b.fs, b.work, nullptr);
    EXPECT_EQ(e.status.unconverged_observation, 1) << fast;
  }
  EXPECT_EQ(b.screen.text(), "");
  try {
    stop_non_convergence(b.con);
    FAIL() << "the stop returned";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.status(), EXIT_NO_REPORT);
    EXPECT_EQ(end.report(), "");
  }
  EXPECT_EQ(b.screen.text(), " NON CONVERGENCE --> STOP!\r\n");
  std::string rest;
  EXPECT_FALSE(b.keys.next_line(rest));  // the pause took the Enter key
}

// Every search ends, within a bounded number of evaluations, with a finite concentration
// in [0, S0]; only a bracket of the size that exceeds 100 halvings may fail to converge.
template <class M>
void sweep(const test::ZeroFunctionOf<M>& model, std::mt19937_64& rng, int rounds) {
  const double pool[] = {0.0, 1e-300, 1e-40, 1e-12, 1e-5, 0.3, 1.0, 7.5, 50.0, 100.0, 1e5, 1e18, 1e30, 1e300};
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(pool)) - 1);
  std::uniform_real_distribution<double> expo(-300, 300);
  auto value = [&] { return (rng() % 4 == 0) ? std::pow(10.0, expo(rng)) : pool[pick(rng)]; };
  for (int n = 0; n < rounds; ++n) {
    Vector X{value(), value(), value()};
    const double S0 = value(), C2 = value();
    const double t = (rng() % 5 == 0 ? -1 : 1) * value();
    const double measured = (rng() % 7 == 0 ? -1 : 1) * value();
    SolverState st;
    RootResult r = plain_search<M>(M::prepare(X, S0, C2), t, measured, S0, st, nullptr);
    const auto where = ::testing::Message() << std::setprecision(17) << model.name << " X=" << X[0] << ',' << X[1] << ',' << X[2] << " S0=" << S0
                                            << " C2=" << C2 << " t=" << t << " measured=" << measured;
    ASSERT_LT(r.evaluations, 6000) << where;
    if (!r.converged) {
      ASSERT_GT(std::fmax(S0, measured), 1e18) << where;
      continue;
    }
    ASSERT_TRUE(std::isfinite(r.SNEW)) << where;
    ASSERT_TRUE(std::isfinite(r.CHCK)) << where;
    ASSERT_GE(r.SNEW, 0.0) << where;
    if (S0 > 0) {
      ASSERT_LE(r.SNEW, S0) << where;
    }
  }
}

TEST(RootSearch, EndsWithAFiniteConcentrationForExtremeValues) {
  std::mt19937_64 rng(20260314);
  test::for_each_zero_function([&](const auto& model) { sweep(model, rng, 20000); });
}

}  // namespace
}  // namespace kin
