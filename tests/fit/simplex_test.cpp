// The simplex search through whole program runs, against transcripts pinned from the
// programs' runs and against cases whose transcript follows by hand: the scale dialogue
// (0, 1, negative, a fraction), the debug trial lines with their reversion, the zero
// step, a flat simplex on an exact fit, and the MAXCNT stop that leaves the report alone.

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "kinetics/fit/simplex.hpp"
#include "support/fit_cases.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

using ref::DataFile;
using ref::NL;

const std::string TRANSCRIPTS = "tests/fit/transcripts/";

TEST(Simplex, RelativeSpread) {
  EXPECT_EQ(relative_spread(2, 3), 0.5);
  EXPECT_EQ(relative_spread(4, 4), 0.0);
  EXPECT_EQ(relative_spread(0, 0), 0.0);            // both exact: converged
  EXPECT_EQ(relative_spread(0, 1e-30), INFINITY);   // no relative measure: the floor decides
  EXPECT_EQ(relative_spread(INFINITY, INFINITY), INFINITY);  // never NaN on the tolerance line
  EXPECT_EQ(relative_spread(1, INFINITY), INFINITY);
}

// The valley: S0 = 100, one observation of 1 mg/L at 10 h, KS held at 1.0E-9, so the
// model is S = 100 - 10 Umax until the substrate is gone. Umax = 9.85 leaves 1.5 (error
// 0.25); 1.1 Umax and every larger rate use it all up (error 1, a plateau); the
// reflection lands far down the other side and the contraction on the plateau, so the
// contraction fails and the scale prompt follows.
struct Valley {
  std::string program = "solkar";
  bool debug = false;
  std::vector<double> scales;

  DataFile file() const {
    if (program == "solkar") return DataFile{"solkar", 100, 0, {-1e-9, 9.85}, 'N', {{10, 1}}};
    return DataFile{"querval", 100, 0, {20, -1e-9, 9.85}, 'N', {{10, 1}}};  // CI = 0: KU has no effect
  }
  std::string script() const {
    std::string s = file().script(debug);
    for (double v : scales) s += ref::field(v, 10) + "\n";
    return s;
  }
};

ProgramResult run_valley(const Valley& v, ScratchDir& dir) {
  return v.file().run(dir, v.script());
}

// The head of the valley's search, up to its first scale prompt, with vertex 3 at Umax.
std::string valley_round(int evaluations, double umax3) {
  return NL + "  INITIAL SIMPLEX" + NL + "    VERTEX 1 ERROR AND PARAMETERS    0.250   0.000   9.850" + NL +
         "    VERTEX 2 ERROR AND PARAMETERS    0.250   0.000   9.850" + NL +
         "    VERTEX 3 ERROR AND PARAMETERS    1.000   0.000" + ref::F(8, 3, umax3) + NL + NL + "  AFTER " +
         ref::I(3, evaluations) + "   ERROR EVALUATIONS AND   1 SIMPLEXES" + NL +
         "    PARAMETER ESTIMATES:   0.1000E-08   9.850    " + NL + "    ERROR FUNCTION:   0.2500    " + NL;
}
const std::string VALLEY_PROMPT = NL + "    THE TOLERANCE =   0.01% AND THE CURRENT ERR= 300.00" + NL + NL +
                                  "  ENTER SCALE (<0 EXPANDS, >0 SHRINKS, 0=STOP): " + NL;
const std::string MAXCNT_STOP = NL + NL + "    *****EXECUTION TERMINATED; MAXCNT EXCEEDED***" + NL;
const double VALLEY_STEP = static_cast<double>(1.1f) * 9.85;  // vertex 3's Umax

TEST(Simplex, ScaleAnswers) {
  struct Case {
    const char* name;
    std::vector<double> scales;
    const char* transcript;
    bool converged;
  };
  const Case cases[] = {
      {"1 collapses onto the best vertex", {1}, "valley_scale_1.txt", true},
      {"-1 expands, then 1 collapses", {-1, 1}, "valley_scale_-1_1.txt", true},
      {"0.5 shrinks halfway", {0.5, 0}, "valley_scale_0.5_0.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const ProgramResult r = run_valley(Valley{"solkar", false, c.scales}, dir);
    EXPECT_EQ(r.status, 0);
    const std::string part = ref::search_part(r.screen);
    EXPECT_EQ(part, ref::pinned(TRANSCRIPTS + c.transcript));
    EXPECT_EQ(part.find("  ===> ERROR CRITERION SATISFIED") != std::string::npos, c.converged);
    EXPECT_TRUE(dir.exists("SOLKOUT.DAT"));  // the report follows either way
  }
}

TEST(Simplex, ScaleOfZeroStopsWithoutTheConvergenceLines) {
  ScratchDir dir;
  const ProgramResult r = run_valley(Valley{"solkar", false, {0}}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ref::search_part(r.screen), ref::starting_line(0.25) + valley_round(3, VALLEY_STEP) + VALLEY_PROMPT);
  EXPECT_TRUE(dir.exists("SOLKOUT.DAT"));  // with the best vertex so far
}

TEST(Simplex, ScaleOfOneRestartsOnEqualVertices) {
  // Worked by hand: the dialogue after 5 evaluations (3 vertices, the reflection, the
  // contraction), then 3 equal vertices, a spread of 0 and convergence at 8.
  ScratchDir dir;
  const ProgramResult r = run_valley(Valley{"solkar", false, {1}}, dir);
  const std::string part = ref::search_part(r.screen);
  const std::string v = "   0.250   0.000   9.850";
  const std::string restart = NL + "  ENTER SCALE (<0 EXPANDS, >0 SHRINKS, 0=STOP): " + NL + NL + "  INITIAL SIMPLEX" + NL +
                              "    VERTEX 1 ERROR AND PARAMETERS " + v + NL + "    VERTEX 2 ERROR AND PARAMETERS " + v + NL +
                              "    VERTEX 3 ERROR AND PARAMETERS " + v + NL + NL +
                              "  AFTER   8   ERROR EVALUATIONS AND   1 SIMPLEXES" + NL;
  EXPECT_NE(part.find(restart), std::string::npos) << part;
  EXPECT_NE(part.find("THE CURRENT ERR= 300.00"), std::string::npos) << part;
  EXPECT_NE(part.find("  KS=   0.1000E-08   Umax=    9.850    " + NL), std::string::npos) << part;
}

// The trace lines of the root search, which debug output adds to every evaluation.
std::string without_root_trace(const std::string& screen) {
  return std::regex_replace(std::regex_replace(screen, std::regex("\r\n I= [^\r]*\r\n"), ""),
                            std::regex(" ZERO= [^\r]*\r\n"), "");
}

TEST(Simplex, DebugTrialLinesRevertOnThreeFields) {
  // QUERVAL: ER and three parameters on 3F10.5 -- the label with three values, an empty
  // line, the label again with the fourth. SOLKAR's three values fit on one line.
  for (const std::string program : {"querval", "solkar"}) {
    SCOPED_TRACE(program);
    ScratchDir dir;
    const ProgramResult r = run_valley(Valley{program, true, {1}}, dir);
    const std::string part = ref::search_part(r.screen);
    EXPECT_EQ(part, ref::pinned(TRANSCRIPTS + "valley_debug_" + program + ".txt"));
    const std::regex lone(program == "querval" ? "\r\n\r\n      REFLECTION VERTEX [ 0-9.]{10}\r\n"
                                               : "\r\n      REFLECTION VERTEX ([ 0-9.]{10}){3}\r\n");
    EXPECT_TRUE(std::regex_search(without_root_trace(part), lone)) << part;
  }
}

TEST(Simplex, ZeroGuessTakesTheZeroStep) {
  // A guess of 0 or of 1.0E-13 gives vertex 2 the value 1.0E-4 for that parameter: the
  // two searches show the same screen.
  for (double KS : {0.0, 1e-13}) {
    SCOPED_TRACE(KS);
    DataFile f{"solkar", 100, 0, {KS, 4}, 'N', {{2, 93}, {6, 80}, {12, 55}}};
    ScratchDir dir;
    const ProgramResult r = f.run(dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ref::search_part(r.screen), ref::pinned(TRANSCRIPTS + "zero_guess.txt"));
  }
}

TEST(Simplex, ExactFitHasNoRelativeSpread) {
  // KS = 0 and Umax = 5 fit the observation exactly: E(LO) = 0 while vertex 3 (Umax 5.5,
  // 45 mg/L against 50) does not, so the spread has no relative measure (asterisks) and
  // only ER < 1.0E-6 could end the search. Here the simplex is flat (vertex 2 differs by
  // the zero step in KS only): each reflection of vertex 3 replaces it, one evaluation
  // and one simplex a head, and the evaluation limit comes first.
  DataFile f{"solkar", 100, 0, {0, 5}, 'N', {{10, 50}}};
  ScratchDir dir;
  const ProgramResult r = f.run(dir);
  EXPECT_EQ(r.status, 1);
  std::string expected = ref::starting_line(0) + NL + "  INITIAL SIMPLEX" + NL +
                         "    VERTEX 1 ERROR AND PARAMETERS    0.000   0.000   5.000" + NL +
                         "    VERTEX 2 ERROR AND PARAMETERS    0.000   0.000   5.000" + NL +
                         "    VERTEX 3 ERROR AND PARAMETERS   25.000   0.000   5.500" + NL;
  for (int evaluations = 3; evaluations <= 501; ++evaluations) {
    expected += NL + "  AFTER " + ref::I(3, evaluations) + "   ERROR EVALUATIONS AND " + ref::I(3, evaluations - 2) +
                " SIMPLEXES" + NL + "    PARAMETER ESTIMATES:   0.0000E+00   5.000    " + NL +
                "    ERROR FUNCTION:   0.0000E+00" + NL;
    expected += evaluations <= 500 ? NL + "    THE TOLERANCE =   0.01% AND THE CURRENT ERR= ******" + NL : MAXCNT_STOP;
  }
  EXPECT_EQ(ref::search_part(r.screen), expected);
  EXPECT_FALSE(dir.exists("SOLKOUT.DAT"));
}

TEST(Simplex, MaxcntStopsWithoutReport) {
  // Every answer of -1 doubles vertex 3's distance from the best vertex, further onto the
  // plateau (its Umax soon overflows F8.3): 5 evaluations a round, and the head after 503
  // stops the run.
  std::string expected = ref::starting_line(0.25);
  double umax3 = VALLEY_STEP;
  for (int evaluations = 3; evaluations <= 503; evaluations += 5) {
    expected += valley_round(evaluations, umax3) + (evaluations <= 500 ? VALLEY_PROMPT : MAXCNT_STOP);
    umax3 = umax3 + (9.85 - umax3) * -1;
  }
  for (bool earlier_report : {false, true}) {
    SCOPED_TRACE(earlier_report ? "with an earlier report" : "without a report");
    ScratchDir dir;
    const std::string old = "AN EARLIER REPORT\r\n";
    if (earlier_report) dir.write("SOLKOUT.DAT", old);
    const ProgramResult r = run_valley(Valley{"solkar", false, std::vector<double>(150, -1)}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ref::search_part(r.screen), expected);
    EXPECT_TRUE(r.screen.ends_with(MAXCNT_STOP));
    EXPECT_EQ(dir.exists("SOLKOUT.DAT"), earlier_report);
    if (earlier_report) {
      EXPECT_EQ(dir.read("SOLKOUT.DAT"), old);
    }
  }
}

}  // namespace
}  // namespace kin::test
