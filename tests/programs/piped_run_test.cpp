// Each program run end to end with its standard input from a pipe: Enter at the banner,
// 99 at the menu, 0 at every scale prompt.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>

#include "support/program_run.hpp"
#include "support/programs.hpp"

namespace kin {
namespace {

using test::all_programs;
using test::crlf;
using test::Program;
using test::run_program;
using test::ScratchDir;
using test::source_file;

// Each program runs twice, once with keys ending in LF and once in CR LF, so a terminal or file of
// either kind can drive it. The expectations are the same for both, and the label in `where` tells
// which run failed.
TEST(PipedRun, EveryProgramFitsItsExampleAndWritesItsReport) {
  for (const Program& p : all_programs())
    for (const char* line_end : {"\n", "\r\n"}) {
      // A new directory for each run: the run rewrites the data file and creates the report, so a
      // shared one could let a report left by the LF run satisfy the CR LF run.
      ScratchDir dir;
      const std::string& example = p.example;
      ASSERT_FALSE(example.empty()) << p.name;
      dir.write(p.data_file, example);
      auto result = run_program(p.name, dir, test::scripted("99\n", line_end));
      const std::string where = p.name + (line_end[0] == '\r' ? " with CR LF" : " with LF");
      EXPECT_EQ(result.status, 0) << where << "\n" << result.screen;
      EXPECT_NE(result.screen.find("\r\n ENTER YOUR SELECTION HERE (X): "), std::string::npos) << where;
      EXPECT_NE(result.screen.find("  STARTING ERROR FUNCTION VALUE: "), std::string::npos) << where;
      // Error lines carry this marker, as the failing runs further down show, so its absence means
      // the run reported none.
      EXPECT_EQ(result.screen.find(" *** "), std::string::npos) << where;
      ASSERT_TRUE(dir.exists(p.report_file)) << where;
      const std::string report = dir.read(p.report_file);
      const std::string title = crlf("            S I M P L E X   O P T I M I Z A T I O N\n");
      EXPECT_EQ(report.substr(0, title.size()), title) << where;
      EXPECT_EQ(report.substr(report.size() - 2), "\r\n") << where;
      // Loading a file the program wrote and choosing 99 at once writes the same records.
      EXPECT_EQ(dir.read(p.data_file), example) << where;
    }
}

TEST(PipedRun, TheSavedFileHoldsTheProgramsParameterCount) {
  for (const Program& p : all_programs()) {
    ScratchDir dir;
    const std::string& example = p.example;
    // The first record starts with a six-column observation count, then the parameter count
    // right-aligned in five columns, at offsets 6 to 10.
    ASSERT_EQ(example.substr(6, 5), "    " + std::to_string(p.variant->file.model.NP)) << p.name;
    std::string seven = example;
    // The replacement is five characters wide as well, so the later columns of the record stay
    // where they were.
    seven.replace(6, 5, "    7");
    dir.write(p.data_file, seven);
    auto result = run_program(p.name, dir, test::scripted("99\n"));
    EXPECT_EQ(result.status, 0) << p.name;
    // Equality with the untouched example shows that the 7 was replaced by the program's own count
    // on saving and that no other byte changed.
    EXPECT_EQ(dir.read(p.data_file), example) << p.name;
  }
}

// The lines of a screen after the banner and its pause line (42 lines).
std::string after_banner(const std::string& screen) {
  size_t pos = 0;
  for (int i = 0; i < 42 && pos != std::string::npos; ++i) {
    // `pos` always stands at the start of a line; a screen with fewer than 42 line ends makes it
    // npos and gives an empty string.
    pos = screen.find("\r\n", pos);
    if (pos != std::string::npos) pos += 2;
  }
  return pos == std::string::npos ? "" : screen.substr(pos);
}

TEST(PipedRun, ABadDataFileStopsTheRunBeforeTheMenu) {
  ScratchDir dir;
  std::string example = source_file("examples/solkar/SOLKIN.DAT");
  // Searching back from size - 3 skips the final CR LF and finds the one before it. For
  // "a\r\nb\r\n" (size 6) the search starts at 3, finds 1 and keeps three characters, "a\r\n".
  const std::string shortened = example.substr(0, example.rfind("\r\n", example.size() - 3) + 2);  // last record gone
  dir.write("SOLKIN.DAT", shortened);
  auto result = run_program("solkar", dir, test::scripted("99\n"));
  EXPECT_EQ(result.status, 2);
  size_t records = 0;  // the record that is now missing is the example's last
  for (size_t pos = 0; (pos = example.find("\r\n", pos)) != std::string::npos; pos += 2) ++records;
  // The whole remainder is compared, so a menu printed before or after the error line would fail
  // here.
  EXPECT_EQ(after_banner(result.screen), crlf(" *** END OF FILE IN SOLKIN.DAT AT RECORD " + std::to_string(records) +
                                              " (AN OBSERVATION RECORD WAS EXPECTED)\n"));
  EXPECT_EQ(dir.read("SOLKIN.DAT"), shortened);
  EXPECT_FALSE(dir.exists("SOLKOUT.DAT"));
}

TEST(PipedRun, EndOfInputInTheMenuLeavesTheFileAsItWas) {
  ScratchDir dir;
  const std::string example = source_file("examples/varso/VARSIN.DAT");
  dir.write("VARSIN.DAT", example);
  // The empty line passes the banner and 4 selects the initial concentration; the input ends
  // before its value.
  auto result = run_program("varso", dir, "\n4\n");
  EXPECT_EQ(result.status, 2);
  const std::string end = " INITIAL SUBSTRATE CONCENTRATION (MG/L):  *** END OF INPUT WHERE A REAL NUMBER WAS "
                          "EXPECTED, AT: INITIAL SUBSTRATE CONCENTRATION (MG/L):\r\n";
  // The min keeps the unsigned subtraction from wrapping when the screen is shorter than the
  // expected ending; the message then shows the whole screen.
  EXPECT_TRUE(result.screen.ends_with(end)) << result.screen.substr(result.screen.size() - std::min(result.screen.size(), end.size()));
  EXPECT_EQ(dir.read("VARSIN.DAT"), example);
  EXPECT_FALSE(dir.exists("VARSOUT.DAT"));
}

TEST(PipedRun, AFailedSaveEndsTheRunBeforeTheFit) {
  ScratchDir dir;
  const std::string example = source_file("examples/varso/VARSIN.DAT");
  dir.write("VARSIN.DAT", example);
  // The program inherits a file size limit of zero bytes: the data file still loads, but
  // its replacement cannot be written.
  test::ProgramResult result;
  {
    // The limit applies to this process too, so the data file is written before it, and the inner
    // block ends the limit's lifetime before the checks.
    test::FileSizeLimit limit(0);
    ASSERT_TRUE(limit.active());
    result = run_program("varso", dir, test::scripted("99\n"));
  }

  EXPECT_EQ(result.status, 2);
  const std::string end =
      " ENTER YOUR SELECTION HERE (X):  *** CANNOT WRITE THE INPUT DATA FILE VARSIN.DAT (FILE TOO LARGE)\r\n";
  EXPECT_TRUE(result.screen.ends_with(end)) << result.screen.substr(result.screen.size() - std::min(result.screen.size(), end.size()));
  EXPECT_EQ(dir.read("VARSIN.DAT"), example);
  EXPECT_FALSE(dir.exists("VARSOUT.DAT"));
}

}  // namespace
}  // namespace kin
