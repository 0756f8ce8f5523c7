// The screen of the search, from the starting value to its end, byte for byte: per
// program a simplex of equal vertices (every guess negative) whose transcript follows by
// hand, whole searches of every program on curves of a separate solution of its model
// against transcripts pinned from the programs' runs, and the parameters of a curve
// without scatter recovered by every program.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/fit_cases.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

using ref::DataFile;
using ref::NL;

struct Worked {
  const char* name;
  double C2;
  std::vector<double> X;  // the worked example's parameters: 50 mg/L at t50
  double t50;
  std::vector<std::string> labels;
  ref::Curve curve;
};

const Worked WORKED[] = {
    {"varso", 10, {5, 0.5, 0.2}, 6.669212790196697, {" KS= ", "   YLD= ", "   Umax= "}, ref::varso_curve},
    {"brelkan", 10, {0.2, 0.5, 0.2}, 6.610388432756813, {" KC= ", "   YLD= ", "   Umax= "}, ref::brelkan_curve},
    {"querval", 10, {20, 30, 5}, 19.158883083359672, {" KU= ", "   KM= ", "   VM= "}, ref::querval_curve},
    {"fadriel", 10, {20, 30, 5}, 16.238324625039507, {" KC= ", "   KM= ", "   VM= "}, ref::fadriel_curve},
    {"pivraxen", 0, {30, 200, 5}, 17.908883083359672, {" KM= ", "   KI= ", "   VM= "}, ref::pivraxen_curve},
    {"solkar", 0, {30, 5}, 14.158883083359672, {" KS= ", "   Umax= "}, ref::solkar_curve},
};

TEST(SearchTranscript, TheWorkedExamplesGiveFiftyAtT50) {
  for (const Worked& w : WORKED) EXPECT_NEAR(w.curve(w.X, 100, w.C2, w.t50), 50, 1e-9) << w.name;
}

// The worked example's parameters, every one held by a negative guess, and two
// observations: 60 mg/L at t50 and 40 at t = 0.
DataFile every_guess_negative(const Worked& w, char weighting) {
  DataFile f{w.name, 100, w.C2, {}, weighting, {{w.t50, 60}, {0, 40}}};
  for (double x : w.X) f.X.push_back(-x);
  return f;
}

TEST(SearchTranscript, EveryGuessNegativeConvergesAtTheFirstHead) {
  // Each guess is held at its magnitude, so every vertex is vertex 1: LO = HI = 1, the
  // spread is 0 and the first head converges. The observations give residuals of 10
  // (the model's 50 mg/L against 60) and -60 (t = 0 against 40): 3700.
  for (const Worked& w : WORKED) {
    SCOPED_TRACE(w.name);
    const DataFile f = every_guess_negative(w, 'N');
    const int vertices = static_cast<int>(w.X.size()) + 1;
    std::string vertex, estimates, optimized;
    for (size_t J = 0; J < w.X.size(); ++J) {
      vertex += ref::F(8, 3, w.X[J]);
      estimates += ref::G12(w.X[J]);
      optimized += w.labels[J] + ref::G12(w.X[J]);
    }
    std::string expected = ref::starting_line(3700) + NL + "  INITIAL SIMPLEX" + NL;
    for (int I = 1; I <= vertices; ++I) expected += "    VERTEX" + ref::I(2, I) + " ERROR AND PARAMETERS 3700.000" + vertex + NL;
    expected += NL + "  AFTER " + ref::I(3, vertices) + "   ERROR EVALUATIONS AND   1 SIMPLEXES" + NL +
                "    PARAMETER ESTIMATES: " + estimates + NL + "    ERROR FUNCTION: " + ref::G12(3700) + NL + NL +
                "    THE TOLERANCE =   0.01% AND THE CURRENT ERR=   0.00" + NL + NL + NL +
                "  ===> ERROR CRITERION SATISFIED" + NL + NL + "   OPTIMIZED PARAMETER ESTIMATES:" + NL + NL + " " +
                optimized + NL;
    ScratchDir dir;
    const ProgramResult r = f.run(dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ref::search_part(r.screen), expected);
  }
}

TEST(SearchTranscript, WeightingLetters) {
  // Residuals 10 and -60: BSCALE = 6 * 70 / 2 = 210, weights (1 - U^2)^2.
  auto w = [](double r) { return std::pow(1 - (r / 210) * (r / 210), 2); };
  const double weighted = w(10) * 100 + w(-60) * 3600;
  struct Case {
    const Worked& program;
    char letter;
    double start;
  };
  const Worked& solkar = WORKED[5];
  const Worked& querval = WORKED[2];
  const Case cases[] = {
      {solkar, 'B', weighted},  {solkar, 'b', weighted},  {solkar, 'N', 3700}, {solkar, 'Y', 3700},
      {querval, 'Y', weighted}, {querval, 'y', weighted}, {querval, 'B', 3700}, {querval, 'b', 3700},
  };
  for (const Case& c : cases) {
    const Worked& p = c.program;
    SCOPED_TRACE(std::string(p.name) + ' ' + c.letter);
    const DataFile f = every_guess_negative(p, c.letter);
    ScratchDir dir;
    const ProgramResult r = f.run(dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(ref::search_part(r.screen).starts_with(ref::starting_line(c.start)));
  }
}

// Eight observations of a curve of the model from S0 = 100, each read back as the data
// file holds it.
DataFile curve_file(const std::string& program, double C2, const std::vector<double>& guess, ref::Curve curve,
                    const std::vector<double>& truth, const double (&times)[8], const double (&scatter)[8]) {
  DataFile f{program, 100, C2, guess, 'N', {}};
  for (int i = 0; i < 8; ++i) f.rows.push_back({times[i], curve(truth, 100, C2, times[i]) + scatter[i]});
  return f;
}

TEST(SearchTranscript, WholeSearchesOfEveryProgram) {
  // Curves with scatter; the searches reflect, expand and contract for dozens of
  // simplexes before they converge. The Michaelis-type three share one curve
  // (K = 25, V = 4: QUERVAL's KM/F and VM/F, FADRIEL's KM F with F = 2).
  struct Case {
    const char* name;
    double C2;
    std::vector<double> guess, truth;
    double times[8];
    ref::Curve curve;
  };
  const Case cases[] = {
      {"varso", 10, {3, 0.4, 0.3}, {5, 0.5, 0.2}, {1, 2, 3, 4, 5, 6, 7, 8}, ref::varso_curve},
      {"brelkan", 10, {0.1, 0.4, 0.3}, {0.2, 0.5, 0.2}, {1, 2, 3, 4, 5, 6, 7, 8}, ref::brelkan_curve},
      {"querval", 10, {15, 20, 3}, {10, 50, 8}, {1.5, 3, 4.5, 6, 7.5, 9, 10.5, 12}, ref::querval_curve},
      {"fadriel", 10, {15, 20, 3}, {10, 12.5, 4}, {1.5, 3, 4.5, 6, 7.5, 9, 10.5, 12}, ref::fadriel_curve},
      {"pivraxen", 0, {20, 150, 4}, {30, 200, 5}, {2, 4, 6, 8, 10, 12, 14, 16}, ref::pivraxen_curve},
      {"solkar", 0, {10, 2}, {25, 4}, {1.5, 3, 4.5, 6, 7.5, 9, 10.5, 12}, ref::solkar_curve},
  };
  const double scatter[] = {0.4, -0.3, 0.2, -0.5, 0.3, 0.1, -0.2, 0.4};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DataFile f = curve_file(c.name, c.C2, c.guess, c.curve, c.truth, c.times, scatter);
    ScratchDir dir;
    const ProgramResult r = f.run(dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ref::search_part(r.screen), ref::pinned(std::string("tests/programs/transcripts/whole_") + c.name + ".txt"));
  }
}

// The values of the optimized-parameters line of a screen.
std::vector<double> optimized(const std::string& screen) {
  std::vector<double> values;
  const size_t head = screen.find("   OPTIMIZED PARAMETER ESTIMATES:");
  if (head == std::string::npos) return values;
  const size_t line = screen.find(" ", screen.find(NL + NL, head) + 4);
  const size_t end = screen.find(NL, line);
  for (size_t at = screen.find('=', line); at < end; at = screen.find('=', at + 1))
    values.push_back(std::strtod(screen.c_str() + at + 1, nullptr));
  return values;
}

// What one curve determines of the parameters: all of them, but of the inhibition laws at
// their one inhibitor concentration only the apparent constants of the saturation law.
std::vector<double> determined(const Worked& w, const std::vector<double>& x) {
  const double F = 1 + w.C2 / x[0];
  if (std::string(w.name) == "querval") return {x[1] / F, x[2] / F};
  if (std::string(w.name) == "fadriel") return {x[1] * F, x[2]};
  return x;
}

TEST(SearchTranscript, EveryProgramRecoversTheParametersOfACurveWithoutScatter) {
  // The worked example's curve at eight times up to twice t50, as the data file holds
  // it, from guesses 30% off: the estimates give the curve's parameters to the four digits
  // the screen shows.
  const double scatter[8] = {};
  for (const Worked& w : WORKED) {
    SCOPED_TRACE(w.name);
    double times[8];
    for (int i = 0; i < 8; ++i) times[i] = w.t50 * (i + 1) / 4;
    std::vector<double> guess;
    for (size_t J = 0; J < w.X.size(); ++J) guess.push_back(w.X[J] * (J % 2 ? 1.3 : 0.7));
    const DataFile f = curve_file(w.name, w.C2, guess, w.curve, w.X, times, scatter);
    ScratchDir dir;
    std::string answers = f.script(false);
    for (int i = 0; i < 20; ++i) answers += "0.5\n";  // a failed contraction shrinks toward the best vertex
    const ProgramResult r = f.run(dir, answers);
    EXPECT_EQ(r.status, 0);
    const std::vector<double> found = optimized(r.screen);
    ASSERT_EQ(found.size(), w.X.size()) << ref::search_part(r.screen);
    const std::vector<double> want = determined(w, w.X), got = determined(w, found);
    for (size_t J = 0; J < want.size(); ++J) EXPECT_NEAR(got[J], want[J], 1e-3 * want[J]) << J;
  }
}

TEST(SearchTranscript, NonConvergenceEndsTheRunWithoutReport) {
  // A bracket of about 9E19 mg/L at the starting evaluation: the pause, then the end.
  DataFile f{"solkar", 1e20, 0, {1e19, 2e18}, 'N', {{10, 1e19}}};
  ScratchDir dir;
  const ProgramResult r = f.run(dir, f.script(false) + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.screen.ends_with(" NON CONVERGENCE --> STOP!" + NL));
  EXPECT_EQ(r.screen.find("STARTING ERROR FUNCTION VALUE"), std::string::npos);
  EXPECT_FALSE(dir.exists("SOLKOUT.DAT"));
}

}  // namespace
}  // namespace kin::test
