// Whole menu sessions of the programs: how the selection is read, a session that changes
// every setting and types a new data set in minutes, SOLKAR's weighting letters, and the
// ways of leaving the menu that must leave the input data file as it was.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/program_run.hpp"

namespace kin::test {
namespace {

const std::string NL = "\r\n";
const std::string SELECT = " ENTER YOUR SELECTION HERE (X): ";
const std::string VARSO_TITLE = NL + NL + " " + std::string(23, ' ') + "V A R S O" + NL;
const std::string STARTING = "  STARTING ERROR FUNCTION VALUE: ";

// VARSO, six observations in hours of a batch culture.
const std::string VARSO_HOURS =
    "     6    3    2HN\n     100.000    \n     10.0000    \n     4.00000    \n    0.600000    \n"
    "    0.250000    \n"
    "   0.5000       96.70    \n    1.000       93.90    \n    1.500       89.10    \n"
    "    2.000       84.40    \n    2.500       78.50    \n    3.000       73.00    \n";

// What the screen shows after the second selection prompt (the first one is answered by
// an empty line) for each way of typing the selection.
TEST(MenuSession, SelectionReadFromTwoColumns) {
  const std::string view = " " + std::string(6, ' ') + "X";
  struct Case {
    const char* typed;
    std::string shown;
  };
  const Case cases[] = {
      {"", VARSO_TITLE},                                          // empty line reads 0
      {"0", VARSO_TITLE},
      {"14", VARSO_TITLE},                                        // no such selection
      {"-1", VARSO_TITLE},
      {"98", VARSO_TITLE},
      {"9", view},
      {"09", view},
      {" 9", view},
      {"1", " THE NUMBER OF OBSERVATIONS (MAX 60): "},
      {"1 ", " THE NUMBER OF OBSERVATIONS (MAX 60): "},
      {"100", " TIME UNITS ((S)ec (M)in (H)ours (D)ays)         :"},  // 10
      {"123", "  ENTER Y FOR BISQUARE WEIGHTING: "},                   // 12
      {"999", STARTING},                                             // 99
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("VARSIN.DAT", crlf(VARSO_HOURS));
    ProgramResult r = run_program("varso", dir, std::string("\n\n") + c.typed + "\n");
    size_t first = r.screen.find(SELECT);
    size_t second = r.screen.find(SELECT, first + 1);
    ASSERT_NE(second, std::string::npos) << c.typed;
    EXPECT_EQ(r.screen.substr(second + SELECT.size(), c.shown.size()), c.shown) << "typed '" << c.typed << "'";
  }
}

// A session that changes every setting, types six observations in minutes with the letter
// "m", looks at them and saves: the file keeps minutes and the letters as typed, and the fit
// is the fit of the same observations given in hours.
TEST(MenuSession, EditEverySettingEnterMinutesAndSave) {
  ScratchDir dir;
  dir.write("VARSIN.DAT", crlf("    12    3    3SY\n 50.\n 5.\n 1.\n 2.\n 3.\n" + std::string(18, '\n')));
  std::string keys = "\n";
  keys += "1\n6\n2\n3\n2\n4\n100\n5\n10\n6\n4\n7\n0.6\n8\n0.25\n10\nm\n";
  keys += "11\n30\n96.7\n60\n93.9\n90\n89.1\n120\n84.4\n150\n78.5\n180\n73.0\n";
  keys += "9\n\n12\nN\n13\nn\n99\n";
  ProgramResult minutes = run_program("varso", dir, keys);

  EXPECT_EQ(dir.read("VARSIN.DAT"),
            crlf("     6    3    2mN\n     100.000    \n     10.0000    \n     4.00000    \n    0.600000    \n"
                 "    0.250000    \n"
                 "    30.00       96.70    \n    60.00       93.90    \n    90.00       89.10    \n"
                 "    120.0       84.40    \n    150.0       78.50    \n    180.0       73.00    \n"));
  size_t last = minutes.screen.rfind(SELECT);
  ASSERT_NE(last, std::string::npos);
  for (const char* shown : {" 10)  TIME UNITS ((S)ec (M)in (H)ours (D)ays   :  m\r\n",
                            " 12)  BISQUARE WEIGHTING IN FITTING (Y OR N)   :  N\r\n",
                            " 13)  DEBUG LEVEL OF OUTPUT (Y OR N)           :  n\r\n"})
    EXPECT_NE(minutes.screen.rfind(shown, last), std::string::npos) << shown;

  // The same run with the letter H and the times typed as the hours they were turned into.
  ScratchDir hours;
  std::string saved = dir.read("VARSIN.DAT");
  saved[16] = 'H';
  hours.write("VARSIN.DAT", saved);
  std::string typed = "\n11\n";
  const char* concentrations[] = {"96.7", "93.9", "89.1", "84.4", "78.5", "73.0"};
  for (int k = 0; k < 6; ++k) {
    char t[40];
    std::snprintf(t, sizeof t, "%.17g", 30.0 * (k + 1) * static_cast<double>(1.6666668E-2f));
    typed += std::string(t) + "\n" + concentrations[k] + "\n";
  }
  ProgramResult reference = run_program("varso", hours, typed + "99\n");
  EXPECT_EQ(minutes.status, reference.status);
  size_t a = minutes.screen.find(STARTING), b = reference.screen.find(STARTING);
  ASSERT_NE(a, std::string::npos) << minutes.screen;
  ASSERT_NE(b, std::string::npos);
  EXPECT_EQ(minutes.screen.substr(a), reference.screen.substr(b));

  // The report labels the minutes as such and shows the times as typed.
  const std::string report = dir.read("VARSOUT.DAT");
  EXPECT_NE(report.find("TIME (MINs )"), std::string::npos);
  EXPECT_NE(report.find(NL + "    180.000    "), std::string::npos) << report;
}

// SOLKAR weights only for "B": a "Y" at selection 9 is kept and saved as typed but fits as
// "N" does, while "B" gives the bisquare fit.
TEST(MenuSession, SolkarWeightingLetters) {
  const std::string file =
      "     6    2    2NH\n     100.000    \n     25.0000    \n     4.00000    \n"
      "        1.50000        93.0780    \n        3.00000        86.6570    \n"
      "        4.50000        79.4300    \n        6.00000        72.5130    \n"
      "        7.50000        64.1020    \n        9.00000        58.2210    \n";
  std::string fits[3];
  const char letters[] = {'N', 'Y', 'B'};
  for (int k = 0; k < 3; ++k) {
    ScratchDir dir;
    dir.write("SOLKIN.DAT", crlf(file));
    ProgramResult r = run_program("solkar", dir, std::string("\n9\n") + letters[k] + "\n99\n");
    EXPECT_EQ(r.status, 0) << letters[k];
    EXPECT_EQ(dir.read("SOLKIN.DAT").substr(0, 20), "     6    2    2" + std::string(1, letters[k]) + "H" + NL);
    size_t at = r.screen.find(STARTING);
    ASSERT_NE(at, std::string::npos);
    fits[k] = r.screen.substr(at);
  }
  EXPECT_EQ(fits[1], fits[0]);
  EXPECT_NE(fits[2], fits[0]);
}

// Leaving the menu by end of input or an unreadable answer anywhere in it: exit status 2,
// one error line, and the input data file exactly as it was.
TEST(MenuSession, LeavingTheMenuKeepsTheFile) {
  const char* scripts[] = {
      "",               // at the banner's pause
      "\n",             // at the selection prompt
      "\n4\n",          // at a real number
      "\n4\n\n\n",      // empty lines do not answer a free-form read
      "\n1\n",          // at a count
      "\n10\n",         // at a letter
      "\n9\n",          // at the view's pause
      "\n11\n30\n",     // in the middle of the data entry
      "\nab\n",         // unreadable selection
      "\n1.\n",         // "1." is no integer for (I2)
      "\n4\nlots\n",    // unreadable real
      "\n1\n2.5\n",     // a count must be an integer
      "\n3\n1e99\n",    // or one that fits
      "\n11\n30\nx\n",  // unreadable observation
      "\n4\n1e999\n",   // no such number
  };
  for (const char* typed : scripts) {
    ScratchDir dir;
    dir.write("VARSIN.DAT", crlf(VARSO_HOURS));
    ProgramResult r = run_program("varso", dir, typed);
    EXPECT_EQ(r.status, 2) << typed;
    EXPECT_EQ(dir.read("VARSIN.DAT"), crlf(VARSO_HOURS)) << typed;
    EXPECT_FALSE(dir.exists("VARSOUT.DAT"));
    ASSERT_GE(r.screen.size(), 2u);
    size_t line = r.screen.rfind(NL, r.screen.size() - 3);
    EXPECT_NE(r.screen.find(" *** ", line + 2), std::string::npos) << typed << "\n" << r.screen.substr(line);
    EXPECT_EQ(r.screen.substr(r.screen.size() - 2), NL);
  }
}

}  // namespace
}  // namespace kin::test
