// The simplex search through whole program runs, against a plain search on the
// closed-form model: the scale dialogue (0, 1, negative), the debug trial lines with
// their reversion, the zero step, and the MAXCNT stop that leaves the report alone.

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "core/fit/simplex.hpp"
#include "fit/reference_search.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

using ref::DataFile;
using ref::NL;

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
  ref::Search reference() const {
    const bool solkar = program == "solkar";
    ref::Search s(solkar ? 2 : 3, [solkar](ref::Vec& x) {
      for (double& v : x.v) v = std::fabs(v);
      const double r = 1 - (solkar ? ref::michaelis(100, x[0], x[1], 10) : ref::michaelis(100, x[1], x[2], 10));
      return r * r;
    });
    s.scales = scales;
    s.debug = debug;
    if (solkar) {
      s.optimized_labels[0] = " KS= ";
      s.optimized_labels[1] = "   Umax= ";
    } else {
      s.optimized_labels[0] = " KU= ";
      s.optimized_labels[1] = "   KM= ";
      s.optimized_labels[2] = "   VM= ";
    }
    return s;
  }
  std::string script() const {
    std::string s = file().script(debug);
    for (double v : scales) s += ref::field(v, 10) + "\n";
    return s;
  }
};

struct Outcome {
  ref::Search reference;
  ref::Search::Outcome expected;
  ProgramResult run;
};

Outcome run_valley(const Valley& v, ScratchDir& dir) {
  ref::Search s = v.reference();
  ref::Vec X;
  int IFLAG[10] = {};
  const DataFile f = v.file();
  for (size_t J = 0; J < f.X.size(); ++J) {
    X[static_cast<int>(J)] = std::fabs(f.X[J]);
    IFLAG[J] = f.X[J] < 0;
  }
  ref::Search::Outcome expected = s.run(X, IFLAG);
  dir.write(f.name(), f.text());
  return Outcome{s, expected, run_program(v.program, dir, v.script())};
}

// The trace lines of the root search, which debug output adds to every evaluation.
std::string without_root_trace(const std::string& screen) {
  return std::regex_replace(std::regex_replace(screen, std::regex("\r\n I= [^\r]*\r\n"), ""),
                            std::regex(" ZERO= [^\r]*\r\n"), "");
}

const std::string START = ref::starting_line(std::pow(1 - ref::michaelis(100, 1e-9, 9.85, 10), 2));

TEST(Simplex, ScaleAnswers) {
  struct Case {
    const char* name;
    std::vector<double> scales;
    ref::Search::Outcome outcome;
  };
  const Case cases[] = {
      {"0 stops without the convergence lines", {0}, ref::Search::Stopped},
      {"1 collapses onto the best vertex", {1}, ref::Search::Converged},
      {"-1 expands, then 1 collapses", {-1, 1}, ref::Search::Converged},
      {"0.5 shrinks halfway", {0.5, 0}, ref::Search::Stopped},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    Outcome o = run_valley(Valley{"solkar", false, c.scales}, dir);
    ASSERT_EQ(o.expected, c.outcome) << c.name;
    EXPECT_EQ(o.run.status, 0) << c.name;
    EXPECT_EQ(ref::search_part(o.run.screen), START + o.reference.screen) << c.name;
    EXPECT_TRUE(dir.exists("SOLKOUT.DAT")) << c.name;  // the report follows either way
  }
}

TEST(Simplex, ScaleOfOneRestartsOnEqualVertices) {
  // Worked by hand: the dialogue after 5 evaluations (3 vertices, the reflection, the
  // contraction), then 3 equal vertices, a spread of 0 and convergence at 8.
  ScratchDir dir;
  Outcome o = run_valley(Valley{"solkar", false, {1}}, dir);
  const std::string part = ref::search_part(o.run.screen);
  const std::string v = "   0.250   0.000   9.850";
  const std::string restart = NL + "  ENTER SCALE (<0 EXPANDS, >0 SHRINKS, 0=STOP): " + NL + NL + "  INITIAL SIMPLEX" + NL +
                              "    VERTEX 1 ERROR AND PARAMETERS " + v + NL + "    VERTEX 2 ERROR AND PARAMETERS " + v + NL +
                              "    VERTEX 3 ERROR AND PARAMETERS " + v + NL + NL +
                              "  AFTER   8   ERROR EVALUATIONS AND   1 SIMPLEXES" + NL;
  EXPECT_NE(part.find(restart), std::string::npos) << part;
  EXPECT_NE(part.find("THE CURRENT ERR= 300.00"), std::string::npos) << part;
  EXPECT_NE(part.find("  KS=   0.1000E-08   Umax=    9.850    " + NL), std::string::npos) << part;
}

TEST(Simplex, DebugTrialLinesRevertOnThreeFields) {
  // QUERVAL: ER and three parameters on 3F10.5 -- the label with three values, an empty
  // line, the label again with the fourth. SOLKAR's three values fit on one line.
  for (const char* program : {"querval", "solkar"}) {
    ScratchDir dir;
    Valley v{program, true, {1}};
    Outcome o = run_valley(v, dir);
    ASSERT_EQ(o.expected, ref::Search::Converged);
    const std::string part = without_root_trace(ref::search_part(o.run.screen));
    EXPECT_EQ(part, START + o.reference.screen) << program;
    const std::regex lone(std::string(program) == "querval" ? "\r\n\r\n      REFLECTION VERTEX [ 0-9.]{10}\r\n"
                                                            : "\r\n      REFLECTION VERTEX ([ 0-9.]{10}){3}\r\n");
    EXPECT_TRUE(std::regex_search(part, lone)) << part;
  }
}

TEST(Simplex, ZeroGuessTakesTheZeroStep) {
  // A guess of 0 or of 1.0E-13 gives vertex 2 the value 1.0E-4 for that parameter.
  for (double KS : {0.0, 1e-13}) {
    DataFile f{"solkar", 100, 0, {KS, 4}, 'N', {{2, 93}, {6, 80}, {12, 55}}};
    ref::Search s(2, [&](ref::Vec& x) {
      for (double& v : x.v) v = std::fabs(v);
      double sum = 0;
      for (auto [t, m] : f.rows) sum += std::pow(m - ref::michaelis(100, x[0], x[1], t), 2);
      return sum;
    });
    s.optimized_labels[0] = " KS= ";
    s.optimized_labels[1] = "   Umax= ";
    ref::Vec X;
    X[0] = KS;
    X[1] = 4;
    int IFLAG[10] = {};
    ref::Vec X0 = X;
    const double start = s.error(X0);
    ASSERT_EQ(s.run(X, IFLAG), ref::Search::Converged);
    ScratchDir dir;
    dir.write(f.name(), f.text());
    ProgramResult r = run_program("solkar", dir, f.script(false));
    EXPECT_EQ(ref::search_part(r.screen), ref::starting_line(start) + s.screen) << KS;
    EXPECT_NE(r.screen.find("    VERTEX 2 ERROR AND PARAMETERS"), std::string::npos);
  }
}

TEST(Simplex, ExactFitHasNoRelativeSpread) {
  // KS = 0 and Umax = 5 fit the observation exactly: E(LO) = 0 while vertex 3 does not,
  // so the spread has no relative measure (asterisks) and only ER < 1.0E-6 could end the
  // search. Here the simplex is flat (vertex 2 differs by the zero step in KS only): each
  // reflection of vertex 3 shrinks it by 0.9985 only, and the evaluation limit comes first.
  DataFile f{"solkar", 100, 0, {0, 5}, 'N', {{10, 50}}};
  ref::Search s(2, [](ref::Vec& x) {
    for (double& v : x.v) v = std::fabs(v);
    return std::pow(50 - ref::michaelis(100, x[0], x[1], 10), 2);
  });
  s.optimized_labels[0] = " KS= ";
  s.optimized_labels[1] = "   Umax= ";
  ref::Vec X;
  X[1] = 5;
  int IFLAG[10] = {};
  ASSERT_EQ(s.run(X, IFLAG), ref::Search::MaxCnt);
  ScratchDir dir;
  dir.write(f.name(), f.text());
  ProgramResult r = run_program("solkar", dir, f.script(false));
  EXPECT_EQ(r.status, 1);
  const std::string part = ref::search_part(r.screen);
  EXPECT_EQ(part, ref::starting_line(0) + s.screen);
  EXPECT_NE(part.find("    ERROR FUNCTION:   0.0000E+00" + NL + NL + "    THE TOLERANCE =   0.01% AND THE CURRENT ERR= ******"),
            std::string::npos)
      << part;
}

TEST(Simplex, MaxcntStopsWithoutReport) {
  // Every answer of -1 moves the third vertex further onto the plateau: 5 evaluations a
  // round, and the head after 503 stops the run.
  for (bool earlier_report : {false, true}) {
    ScratchDir dir;
    const std::string old = "AN EARLIER REPORT\r\n";
    if (earlier_report) dir.write("SOLKOUT.DAT", old);
    Outcome o = run_valley(Valley{"solkar", false, std::vector<double>(150, -1)}, dir);
    ASSERT_EQ(o.expected, ref::Search::MaxCnt);
    EXPECT_EQ(o.run.status, 1);
    EXPECT_EQ(ref::search_part(o.run.screen), START + o.reference.screen);
    const std::string tail = "  AFTER 503   ERROR EVALUATIONS AND   1 SIMPLEXES";
    EXPECT_NE(o.run.screen.find(tail), std::string::npos);
    const std::string stop = NL + NL + "    *****EXECUTION TERMINATED; MAXCNT EXCEEDED***" + NL;
    ASSERT_GE(o.run.screen.size(), stop.size());
    EXPECT_EQ(o.run.screen.substr(o.run.screen.size() - stop.size()), stop);
    EXPECT_EQ(dir.exists("SOLKOUT.DAT"), earlier_report);
    if (earlier_report) {
      EXPECT_EQ(dir.read("SOLKOUT.DAT"), old);
    }
  }
}

}  // namespace
}  // namespace kin::test
