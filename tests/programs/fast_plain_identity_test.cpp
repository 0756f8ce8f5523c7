// Whole scripted runs of every bundled example, in process, once with the fast root search
// and once with the plain bisection: the screens and the report files are identical byte
// for byte, with and without bisquare weighting and with debug output on, and the fast
// search stays within 7 zero-function evaluations per observation on average.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/fit/run.hpp"
#include "core/model/state.hpp"
#include "core/records/units.hpp"
#include "models/variants.hpp"
#include "support/program_run.hpp"

namespace kin {
namespace {

using test::ScratchDir;
using test::source_file;

struct Program {
  const Variant* variant;
  const char* dir;
  const char* data_file;
  const char* report_file;
};

const Program PROGRAMS[] = {
    {&VARSO, "varso", "VARSIN.DAT", "VARSOUT.DAT"},     {&BRELKAN, "brelkan", "BRELIN.DAT", "BRELOUT.DAT"},
    {&QUERVAL, "querval", "QUERVAL.DAT", "QUERVOUT.DAT"}, {&FADRIEL, "fadriel", "FADRIN.DAT", "FADROUT.DAT"},
    {&PIVRAXEN, "pivraxen", "PIVRIN.DAT", "PIVROUT.DAT"}, {&SOLKAR, "solkar", "SOLKIN.DAT", "SOLKOUT.DAT"},
};

struct Outcome {
  int status;
  std::string screen, report;
};

// Runs the program in `dir` with the keys typed; `fast` picks the search of the run.
Outcome run_in(const Program& p, const ScratchDir& dir, const std::string& keys, bool fast) {
  char here[4096];
  EXPECT_NE(getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(chdir(dir.path().c_str()), 0);
  fast_search_default = fast;
  StringLineSource keyboard(keys);
  BufferUnit screen;
  Outcome r;
  r.status = run_program(*p.variant, keyboard, screen);
  fast_search_default = true;
  EXPECT_EQ(chdir(here), 0);
  r.screen = screen.text();
  r.report = dir.exists(p.report_file) ? dir.read(p.report_file) : std::string();
  return r;
}

// Enter at the banner, the menu entries given, 99, then 0 at every scale prompt.
std::string keys(const std::string& menu) {
  std::string s = "\n" + menu + "99\n";
  for (int i = 0; i < 60; ++i) s += "0\n";
  return s;
}

TEST(FastPlainIdentity, EveryExampleGivesTheSameScreenAndReport) {
  struct Script {
    const char* what;
    std::string menu;
  };
  // The weighting and debug entries of each menu; the debug run uses the plain search
  // throughout, so it shows that the switch changes nothing there either.
  for (const Program& p : PROGRAMS) {
    const bool solkar = p.variant == &SOLKAR, pivraxen = p.variant == &PIVRAXEN;
    const Script scripts[] = {
        {"as bundled", ""},
        {"bisquare weighting", solkar ? "9\nB\n" : pivraxen ? "11\nY\n" : "12\nY\n"},
        {"debug output", solkar ? "11\nY\n" : pivraxen ? "12\nY\n" : "13\nY\n"},
    };
    for (const Script& s : scripts) {
      SCOPED_TRACE(std::string(p.dir) + ", " + s.what);
      const std::string example = source_file(std::string("examples/") + p.dir + "/" + p.data_file);
      ASSERT_FALSE(example.empty());
      ScratchDir fast_dir, plain_dir;
      fast_dir.write(p.data_file, example);
      plain_dir.write(p.data_file, example);
      const Outcome fast = run_in(p, fast_dir, keys(s.menu), true);
      const Outcome plain = run_in(p, plain_dir, keys(s.menu), false);
      EXPECT_EQ(fast.status, 0) << fast.screen;
      EXPECT_FALSE(fast.report.empty());
      EXPECT_EQ(fast.status, plain.status);
      EXPECT_EQ(fast.screen, plain.screen);
      EXPECT_EQ(fast.report, plain.report);
      EXPECT_EQ(fast_dir.read(p.data_file), plain_dir.read(p.data_file));
    }
  }
}

// The cost of the fast search over whole runs of the bundled examples, counted by ERROR.
TEST(FastPlainIdentity, FastSearchNeedsAtMostSevenEvaluationsPerObservation) {
  long searches = 0, evaluations = 0;
  for (const Program& p : PROGRAMS) {
    ScratchDir dir;
    dir.write(p.data_file, source_file(std::string("examples/") + p.dir + "/" + p.data_file));
    const long s0 = search_counters().searches, e0 = search_counters().evaluations;
    run_in(p, dir, keys(""), true);
    const long s = search_counters().searches - s0, e = search_counters().evaluations - e0;
    ASSERT_GT(s, 0) << p.dir;
    std::printf("%-9s %8ld searches %6.2f evaluations each\n", p.dir, s, double(e) / s);
    searches += s;
    evaluations += e;
  }
  EXPECT_LE(double(evaluations) / searches, 7.0);
}

}  // namespace
}  // namespace kin
