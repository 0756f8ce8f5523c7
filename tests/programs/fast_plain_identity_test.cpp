// Whole scripted runs of every bundled example, in process, once with the fast root search
// and once with the plain bisection: the screens and the report files are identical byte
// for byte, with and without bisquare weighting and with debug output on, and the fast
// search stays within 6 or 7 zero-function evaluations per observation on each example.

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

#include "console/run.hpp"
#include "kinetics/objective/state.hpp"
#include "kinetics/records/units.hpp"
#include "variants.hpp"
#include "support/program_run.hpp"
#include "support/programs.hpp"

namespace kin {
namespace {

using test::all_programs;
using test::Program;
using test::ScratchDir;
using test::scripted;
using test::selection_of;

struct Outcome {
  int status;
  std::string screen, report;
};

// Runs the program in `dir` with the keys typed; `fast` picks the search of the run.
Outcome run_in(const Program& p, const ScratchDir& dir, const std::string& keys, bool fast) {
  char here[4096];
  EXPECT_NE(getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(chdir(dir.path().c_str()), 0);
  StringLineSource keyboard(keys);
  BufferUnit screen;
  Outcome r;
  r.status = run_program(*p.variant, keyboard, screen, fast);
  EXPECT_EQ(chdir(here), 0);
  r.screen = screen.text();
  r.report = dir.exists(p.report_file) ? dir.read(p.report_file) : std::string();
  return r;
}

TEST(FastPlainIdentity, EveryExampleGivesTheSameScreenAndReport) {
  struct Script {
    const char* what;
    std::string menu;
  };
  // The weighting and debug entries of each menu; the debug run uses the plain search
  // throughout, so it shows that the switch changes nothing there either.
  for (const Program& p : all_programs()) {
    const std::string bisquare = p.variant->file.weight_letter_is_b ? "B" : "Y";
    const Script scripts[] = {
        {"as bundled", ""},
        {"bisquare weighting", std::to_string(selection_of(p, Role::WEIGHT)) + "\n" + bisquare + "\n"},
        {"debug output", std::to_string(selection_of(p, Role::DEBUG)) + "\nY\n"},
    };
    for (const Script& s : scripts) {
      SCOPED_TRACE(p.name + ", " + s.what);
      ASSERT_FALSE(p.example.empty());
      ScratchDir fast_dir, plain_dir;
      fast_dir.write(p.data_file, p.example);
      plain_dir.write(p.data_file, p.example);
      const Outcome fast = run_in(p, fast_dir, scripted(s.menu + "99\n"), true);
      const Outcome plain = run_in(p, plain_dir, scripted(s.menu + "99\n"), false);
      EXPECT_EQ(fast.status, 0) << fast.screen;
      EXPECT_FALSE(fast.report.empty());
      EXPECT_EQ(fast.status, plain.status);
      EXPECT_EQ(fast.screen, plain.screen);
      EXPECT_EQ(fast.report, plain.report);
      EXPECT_EQ(fast_dir.read(p.data_file), plain_dir.read(p.data_file));
    }
  }
}

// The cost of the fast search over whole runs of the bundled examples, counted by ERROR:
// the searches of a run and the zero-function evaluations each takes on average
// (measured: VARSO 3332 searches of 6.51, BRELKAN 2480 of 6.42, QUERVAL 2880 of 5.77,
// FADRIEL 1640 of 5.78, PIVRAXEN 2120 of 5.84, SOLKAR 2260 of 5.79).
TEST(FastPlainIdentity, FastSearchNeedsAtMostSevenEvaluationsPerObservation) {
  const std::map<std::string, double> most_per_search = {{"varso", 7},    {"brelkan", 7},  {"querval", 6},
                                                         {"fadriel", 6},  {"pivraxen", 6}, {"solkar", 6}};
  for (const Program& p : all_programs()) {
    ScratchDir dir;
    dir.write(p.data_file, p.example);
    const long s0 = search_counters().searches, e0 = search_counters().evaluations;
    const Outcome run = run_in(p, dir, scripted("99\n"), true);
    const long searches = search_counters().searches - s0, evaluations = search_counters().evaluations - e0;
    EXPECT_EQ(run.status, 0) << p.name;
    ASSERT_GT(searches, 0) << p.name;
    EXPECT_LE(double(evaluations) / searches, most_per_search.at(p.name)) << p.name;
  }
}

}  // namespace
}  // namespace kin
