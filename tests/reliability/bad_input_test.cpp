// Bad answers typed at every prompt of every program, as a new user would type them. Each
// run ends either as the dialogue defines (the answer is taken, the run then meets the end
// of the scripted input) or with a one-line report on the unreadable answer; both end with
// status 2, the input data file byte-identical and nothing else left in the folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reliability/harness.hpp"

namespace kin::test {
namespace {

enum class Kind { Selection, Integer, Real, Letter, Pause };

struct Prompt {
  std::string where;   // for failure messages
  std::string before;  // the input that leads to the prompt
  Kind kind;
};

// The prompts of one program: the banner's pause, the selection, every selection's read,
// the view's pause and the first two reads of a new data set.
std::vector<Prompt> prompts_of(const Variant& v) {
  std::vector<Prompt> out{{"banner pause", "", Kind::Pause}, {"selection", "\n", Kind::Selection}};
  for (const MenuRow& row : v.menu) {
    const std::string sel = "\n" + std::to_string(row.number) + "\n";
    const std::string where = "selection " + std::to_string(row.number);
    switch (row.role) {
      case Role::NP: break;    // shows a message and reads nothing
      case Role::SAVE: break;  // leaves the menu
      case Role::NOBS:
      case Role::NVAR: out.push_back({where, sel, Kind::Integer}); break;
      case Role::TUNIT:
      case Role::WEIGHT:
      case Role::DEBUG: out.push_back({where, sel, Kind::Letter}); break;
      case Role::VIEW: out.push_back({where + " pause", sel, Kind::Pause}); break;
      case Role::ENTER:
        out.push_back({where + " X(1)", sel, Kind::Real});
        out.push_back({where + " Y(1)", sel + "1.5\n", Kind::Real});
        break;
      default: out.push_back({where, sel, Kind::Real}); break;
    }
  }
  return out;
}

enum Outcome { TAKEN, UNREADABLE };

struct Answer {
  const char* what;
  std::string line;  // typed, followed by a line end; "<eof>" types nothing at all
  Outcome selection, number, letter;  // at (I2), at a free-form read, at (A1) and pauses
};

const std::string MEGABYTE(1000000, '7');

const std::vector<Answer> ANSWERS = {
    {"empty line", "", TAKEN, TAKEN, TAKEN},  // (I2) reads 0; free form waits for the next line
    {"letters", "abc", UNREADABLE, UNREADABLE, TAKEN},
    {"two values", "1,2", UNREADABLE, TAKEN, TAKEN},  // free form takes the first value
    {"overflow", "1e999", UNREADABLE, UNREADABLE, TAKEN},
    {"nan", "nan", UNREADABLE, UNREADABLE, TAKEN},
    {"inf", "inf", UNREADABLE, UNREADABLE, TAKEN},
    {"1 MB line", MEGABYTE, TAKEN, UNREADABLE, TAKEN},  // (I2) sees 77, no selection
    {"NUL byte", std::string("\0" "5", 2), UNREADABLE, UNREADABLE, TAKEN},
    {"non-ASCII", "\xc3\xa9", UNREADABLE, UNREADABLE, TAKEN},
    {"end of input", "<eof>", TAKEN, TAKEN, TAKEN},
};

Outcome expected(const Answer& a, Kind k) {
  switch (k) {
    case Kind::Selection: return a.selection;
    case Kind::Integer:
    case Kind::Real: return a.number;
    default: return a.letter;
  }
}

class BadInput : public ::testing::TestWithParam<Program> {};

TEST_P(BadInput, EveryPromptEndsWithOneLineReportAndTheFileUntouched) {
  const Program& p = GetParam();
  ASSERT_FALSE(p.example.empty());
  for (const Prompt& prompt : prompts_of(*p.variant))
    for (const Answer& a : ANSWERS) {
      const std::string where = p.name + ", " + prompt.where + ", " + a.what;
      ScratchDir dir;
      dir.write(p.data_file, p.example);
      const std::string typed = prompt.before + (a.line == "<eof>" ? "" : a.line + "\n");
      const ProgramResult r = run_program(p.name, dir, typed);
      EXPECT_EQ(r.status, 2) << where;
      // The report closes the transcript; after an open prompt it follows on the same line.
      const std::string report = closing_report(r.screen);
      const char* start = expected(a, prompt.kind) == UNREADABLE ? " *** UNREADABLE ANSWER " : " *** END OF INPUT ";
      EXPECT_EQ(report.rfind(start, 0), 0u) << where << ": " << report;
      EXPECT_LT(report.size(), 200u) << where;
      for (unsigned char c : report) EXPECT_TRUE(c >= 32 && c < 127) << where << ": " << report;
      EXPECT_EQ(dir.read(p.data_file), p.example) << where;
      EXPECT_EQ(listing(dir.path()), std::vector<std::string>{p.data_file}) << where;
      // The screen never echoes the whole of a long answer.
      EXPECT_LT(r.screen.size(), 200000u) << where;
    }
}

// An answer taken in free form has its effect: "1,2" at the substrate concentration sets
// S0 to 1 on the next settings screen.
TEST_P(BadInput, TwoValuesOnOneLineTakeTheFirst) {
  const Program& p = GetParam();
  ScratchDir dir;
  dir.write(p.data_file, p.example);
  const ProgramResult r = run_program(p.name, dir, "\n" + std::to_string(selection_of(p, Role::S0)) + "\n1,2\n");
  const std::string label = "THE INITIAL SUBSTRATE CONC. (MG/L)       :     1.000    \r\n";
  EXPECT_NE(r.screen.rfind(label), std::string::npos) << p.name;
  EXPECT_EQ(r.status, 2);
}

// The scale prompt of the search: SOLKAR on one observation that a saturation curve
// cannot reach from KS = 1.0E-9 asks for a scale after five evaluations.
TEST(BadInputAtScale, EndsWithOneLineReportOrTheReportFile) {
  const std::string file = crlf(
      "     1    2    2NH\n"
      "     100.000    \n"
      "   -0.100000E-08\n"
      "     9.85000    \n"
      "     10.0000        1.00000    \n");
  for (const Answer& a : ANSWERS) {
    const std::string where = std::string("scale prompt, ") + a.what;
    ScratchDir dir;
    dir.write("SOLKIN.DAT", file);
    const ProgramResult r = run_program("solkar", dir, "\n99\n" + (a.line == "<eof>" ? "" : a.line + "\n"));
    ASSERT_NE(r.screen.find("ENTER SCALE (<0 EXPANDS, >0 SHRINKS, 0=STOP): "), std::string::npos) << where;
    EXPECT_EQ(dir.read("SOLKIN.DAT"), file) << where;  // saved at 99 as it was
    if (a.line == "1,2") {
      // A scale of 1 collapses the simplex onto its best vertex: the search converges.
      EXPECT_EQ(r.status, 0) << where << "\n" << last_line(r.screen);
      EXPECT_TRUE(dir.exists("SOLKOUT.DAT")) << where;
      continue;
    }
    EXPECT_EQ(r.status, 2) << where;
    const std::string report = closing_report(r.screen);
    const char* start = a.number == UNREADABLE ? " *** UNREADABLE ANSWER " : " *** END OF INPUT ";
    EXPECT_EQ(report.rfind(start, 0), 0u) << where << ": " << report;
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"SOLKIN.DAT"}) << where;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, BadInput, ::testing::ValuesIn(all_programs()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kin::test
