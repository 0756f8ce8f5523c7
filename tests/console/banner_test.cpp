// SIGNON: each program's banner, written first and held by the pause. The expected
// screens are put together from the banner's table: 19 empty lines, the 60-column box
// after 10 blanks, its frames and text lines, the pause line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.hpp"

namespace kin {
namespace {

using test::crlf;
using test::run_program;
using test::ScratchDir;

const std::string TEN(10, ' ');
const std::string RULE = TEN + std::string(60, '*');
const std::string FRAME = TEN + "*" + std::string(58, ' ') + "*";
const std::string BLANK44(44, ' ');

std::string text_line(const std::string& t) { return TEN + "*" + std::string(7, ' ') + t + std::string(7, ' ') + "*"; }

struct Banner {
  const char* program;
  std::string title_word;
  std::vector<std::string> box_text;  // the six program lines inside the box
};

std::string expected_screen(const Banner& b) {
  std::vector<std::string> lines(19, "");                                         // 1 to 19
  lines.push_back(RULE);                                                          // 20
  lines.push_back(FRAME);                                                         // 21
  lines.push_back(TEN + "*" + std::string(24, ' ') + "WELCOME TO" + std::string(24, ' ') + "*");  // 22
  lines.push_back(FRAME);                                                         // 23
  lines.push_back(TEN + "*" + std::string(13, ' ') + std::string(10, '>') + "  " + b.title_word + "  " +
                  std::string(10, '<') + std::string(14, ' ') + "*");             // 24
  lines.push_back(FRAME);                                                         // 25
  lines.push_back(FRAME);                                                         // 26
  lines.push_back(RULE);                                                          // 27
  lines.push_back(FRAME);                                                         // 28
  lines.push_back(FRAME);                                                         // 29
  for (const std::string& t : b.box_text) lines.push_back(text_line(t));          // 30 to 35
  lines.push_back(FRAME);                                                         // 36
  lines.push_back(text_line("           WRITTEN BY R.K. TOLVAR           "));    // 37
  lines.push_back(text_line("                  98/03/10                  "));    // 38
  lines.push_back(FRAME);                                                         // 39
  lines.push_back(RULE);                                                          // 40
  lines.push_back("");                                                            // 41
  lines.push_back("Press <Enter> to continue . . .");                             // 42
  std::string screen;
  for (const std::string& l : lines) screen += l + "\n";
  return crlf(screen);
}

const std::string BASED = "                 BASED ON                   ";
const std::string SIMPLEX = "  SIMPLEX OPTIMIZATION OF A LEAST SQUARES   ";
const std::string BISQUARE = "      FIT WITH BISQUARED WEIGHTING          ";
const std::string ESTIMATOR = "    ESTIMATOR OF KINETIC PARAMETERS         ";
const std::string PARAMETERS = "               PARAMETERS                   ";

const Banner BANNERS[] = {
    {"varso", " VARSO ", {"   ESTIMATOR OF VARSO KINETIC PARAMETERS    ", BLANK44, BASED, SIMPLEX, BISQUARE, BLANK44}},
    {"brelkan", "BRELKAN", {"  ESTIMATOR OF BRELKAN KINETIC PARAMETERS   ", BLANK44, BASED, SIMPLEX, BISQUARE, BLANK44}},
    {"querval", "QUERVAL",
     {ESTIMATOR, "      FOR UNCOMPETITIVE INHIBITION          ", BASED, SIMPLEX, BISQUARE, BLANK44}},
    {"fadriel", "FADRIEL",
     {ESTIMATOR, "       FOR COMPETITIVE INHIBITION           ", BASED, SIMPLEX, BISQUARE, BLANK44}},
    {"pivraxen", "PIVRAXEN",
     {"  ESTIMATOR OF SUBSTRATE INHIBITION KINETIC ", PARAMETERS, BASED, SIMPLEX, BISQUARE, BLANK44}},
    {"solkar", "SOLKAR ",
     {"   ESTIMATOR OF MICHAELIS SOLKAR KINETIC    ", PARAMETERS, BLANK44, BLANK44,
      "  BASED ON SIMPLEX OPTIMIZATION OF A LEAST  ", "    SQUARES FIT WITH BISQUARED WEIGHTING    "}},
};

TEST(Banner, ExpectedTextsAreWellFormed) {
  // The pieces of the table themselves: every box line is 60 columns after the 10 blanks,
  // but PIVRAXEN's title line, which is 61.
  for (const Banner& b : BANNERS) {
    std::string screen = expected_screen(b);
    size_t lines = 0, pos = 0;
    while ((pos = screen.find("\r\n", pos)) != std::string::npos) {
      ++lines;
      pos += 2;
    }
    EXPECT_EQ(lines, 42u) << b.program;
    for (const std::string& t : b.box_text) EXPECT_EQ(t.size(), 44u) << b.program << ": '" << t << "'";
    std::string title = expected_screen(b).substr(19 * 2 + 4 * 72, 80);
    title = title.substr(0, title.find('\r'));
    EXPECT_EQ(title.size(), b.title_word.size() == 8 ? 71u : 70u) << b.program;
  }
}

TEST(Banner, EachProgramGreetsWithItsBannerAndWaitsForEnter) {
  for (const Banner& b : BANNERS) {
    ScratchDir dir;
    // No input at all: the banner, the pause line, then the report of the missing Enter.
    auto result = run_program(b.program, dir, "");
    EXPECT_EQ(result.screen, expected_screen(b) +
                                 crlf(" *** END OF INPUT WHERE THE ENTER KEY WAS EXPECTED, AT: Press <Enter> "
                                      "to continue . . .\n"))
        << b.program;
    EXPECT_EQ(result.status, 2) << b.program;
  }
}

TEST(Banner, KeysBeforeEnterAreDiscarded) {
  // From a pipe the pause takes everything up to and including the line end; the missing
  // data file is then reported right after the pause line, before any menu.
  for (const char* input : {"\n", "typed keys\n", "x\r\n"}) {
    ScratchDir dir;
    auto result = run_program("varso", dir, input);
    EXPECT_EQ(result.screen, expected_screen(BANNERS[0]) +
                                 crlf(" *** CANNOT OPEN THE INPUT DATA FILE VARSIN.DAT (NO SUCH FILE OR DIRECTORY)\n"))
        << input;
    EXPECT_EQ(result.status, 2);
    EXPECT_FALSE(dir.exists("VARSIN.DAT"));  // a failed start leaves no empty file behind
  }
}

}  // namespace
}  // namespace kin
