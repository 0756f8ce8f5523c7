// FRONT on its own: the time factors, the conversion of the times at 99, the counts the
// table cannot hold, data entry with odd counts, the view after NOBS was changed, and what
// the save writes in each case.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "console/front.hpp"
#include "kinetics/records/failure.hpp"
#include "console/keyboard.hpp"
#include "kinetics/records/units.hpp"
#include "variants.hpp"
#include "support/program_run.hpp"

namespace kin {
namespace {

using test::crlf;
using test::ScratchDir;

const std::string NL = "\r\n";
const std::string SELECT = " ENTER YOUR SELECTION HERE (X): ";
const std::string VARSO_LINE = " " + std::string(23, ' ') + "V A R S O";
const std::string VARSO_TITLE = NL + NL + VARSO_LINE + NL;

// One FRONT call on a data file in a scratch folder, with scripted keys.
class Front {
 public:
  Front(const Variant& v, const std::string& file, std::string keys)
      : run(v), keys_(std::move(keys)), keyboard_(keys_, screen_), con_{screen_, keyboard_} {
    dir.write(v.file.file_name, crlf(file));
  }
  void go() {
    auto here = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    try {
      FRONT(run, con_);
    } catch (...) {
      std::filesystem::current_path(here);
      throw;
    }
    std::filesystem::current_path(here);
  }
  std::string saved() const { return dir.read(run.variant.file.file_name); }
  const std::string& screen() const { return screen_.text(); }

  ScratchDir dir;
  RunState run;

 private:
  BufferUnit screen_;
  StringLineSource keys_;
  Keyboard keyboard_;
  Console con_;
};

// The single-precision factors, widened as they are.
const double SEC = static_cast<double>(2.7777778E-4f);
const double MIN = static_cast<double>(1.6666668E-2f);

TEST(TimeFactor, LettersOfBothCasesAndOthers) {
  EXPECT_NE(SEC, 1.0 / 3600.0);
  EXPECT_NE(MIN, 1.0 / 60.0);
  const std::map<char, double> factors = {{'S', SEC}, {'s', SEC}, {'M', MIN},  {'m', MIN},
                                          {'H', 1.0}, {'h', 1.0}, {'D', 24.0}, {'d', 24.0}};
  for (auto [letter, factor] : factors) EXPECT_EQ(time_factor(letter, 7.5), factor) << letter;
  for (char other : {'X', 'y', ' ', '1', 'B'}) EXPECT_EQ(time_factor(other, 7.5), 7.5) << other;
}

// A VARSO file: S0 100, X0 10, guesses 5, 0.5, 0.3; observations (t, 100 - 5t).
std::string varso_file(int nobs, int nvar, const char* letters, int rows) {
  char head[32];
  std::snprintf(head, sizeof head, " %5d    3%5d%s\n", nobs, nvar, letters);
  std::string f = std::string(head) +
                  "     100.000    \n     10.0000    \n     5.00000    \n    0.500000    \n    0.300000    \n";
  for (int i = 1; i <= rows; ++i) {
    char rec[40];
    std::snprintf(rec, sizeof rec, " %12.2f%12.2f\n", 1.0 * i, 100.0 - 5 * i);
    f += rec;
  }
  return f;
}

const std::string VARSO_VALUES = "     100.000    \n     10.0000    \n     5.00000    \n    0.500000    \n    0.300000    \n";

// At 99 the file keeps the times as entered; the table returned holds hours, rows beyond
// NOBS untouched. Lower-case time letters convert as their upper-case forms.
TEST(Front, SaveThenTimesInHours) {
  struct Case {
    const char* letters;
    double factor;
  };
  for (Case c : {Case{"mN", MIN}, Case{"MY", MIN}, Case{"sN", SEC}, Case{"dN", 24.0}, Case{"HN", 1.0},
                 Case{"XN", 1.0}, Case{" N", 1.0}}) {
    Front f(VARSO, varso_file(2, 2, c.letters, 2), "99\n");
    f.run.settings.DATA[2][0] = 9.0;  // a row beyond NOBS
    f.go();
    EXPECT_EQ(f.run.TFAC, c.factor) << c.letters;
    EXPECT_EQ(f.run.fit.DATA[0][0], 1.0 * c.factor) << c.letters;
    EXPECT_EQ(f.run.fit.DATA[1][0], 2.0 * c.factor) << c.letters;
    EXPECT_EQ(f.run.fit.DATA[2][0], 9.0) << c.letters;
    EXPECT_EQ(f.run.settings.TUNIT, c.letters[0]);
    EXPECT_EQ(f.run.settings.NP, 3);
    EXPECT_EQ(f.saved(), crlf(std::string(" ") + "    2    3    2" + c.letters + "\n" + VARSO_VALUES +
                              "    1.000       95.00    \n    2.000       90.00    \n"))
        << c.letters;
  }
}

// Counts the table cannot hold or no data set can have are refused with one line and the
// old value kept; everything else is stored as typed and saved.
TEST(Front, CountsBeyondTheTable) {
  struct Case {
    const char* keys;
    const char* shown;  // after the count's prompt; empty when the value is taken
    int nobs, nvar;
  };
  const std::string P_NOBS = " THE NUMBER OF OBSERVATIONS (MAX 60): ";
  const std::string P_NVAR = " THE NUMBER OF VARIABLES (X, Y, Z,...): ";
  const Case cases[] = {
      {"1\n101\n", " THE TABLE HOLDS AT MOST 100 OBSERVATIONS: THE NUMBER IS NOT CHANGED", 2, 2},
      {"1\n100\n", "", 100, 2},
      {"1\n61\n", "", 61, 2},
      {"1\n0\n", "", 0, 2},
      {"1\n-1\n", " THE NUMBER OF OBSERVATIONS CANNOT BE NEGATIVE: THE NUMBER IS NOT CHANGED", 2, 2},
      {"1\n-10000\n", " THE NUMBER OF OBSERVATIONS CANNOT BE NEGATIVE: THE NUMBER IS NOT CHANGED", 2, 2},
      {"3\n11\n", " THE TABLE HOLDS AT MOST 10 VARIABLES: THE NUMBER IS NOT CHANGED", 2, 2},
      {"3\n10\n", "", 2, 10},
      {"3\n2\n", "", 2, 2},
      {"3\n1\n", " AN OBSERVATION HOLDS AT LEAST 2 VARIABLES: THE NUMBER IS NOT CHANGED", 2, 2},
      {"3\n0\n", " AN OBSERVATION HOLDS AT LEAST 2 VARIABLES: THE NUMBER IS NOT CHANGED", 2, 2},
      {"3\n-3\n", " AN OBSERVATION HOLDS AT LEAST 2 VARIABLES: THE NUMBER IS NOT CHANGED", 2, 2},
  };
  for (const Case& c : cases) {
    Front f(VARSO, varso_file(2, 2, "HN", 2), std::string(c.keys) + "99\n");
    f.go();
    EXPECT_EQ(f.run.fit.NOBS, c.nobs) << c.keys;
    EXPECT_EQ(f.run.fit.NVAR, c.nvar) << c.keys;
    const std::string& prompt = c.keys[0] == '1' ? P_NOBS : P_NVAR;
    std::string expected = SELECT + prompt + (*c.shown ? std::string(c.shown) + NL : "") + VARSO_TITLE;
    EXPECT_NE(f.screen().find(expected), std::string::npos) << c.keys << "\n" << f.screen();
    std::string saved = f.saved();
    char head[32];
    std::snprintf(head, sizeof head, " %5d    3%5d", c.nobs, c.nvar);
    EXPECT_EQ(saved.substr(0, 16), head) << c.keys;
  }
}

// NOBS = 0: the entry clears the table and asks for nothing; the save writes no observation.
TEST(Front, EntryWithNoObservations) {
  Front f(VARSO, varso_file(3, 2, "HN", 3), "1\n0\n11\n99\n");
  f.go();
  EXPECT_NE(f.screen().find(SELECT + VARSO_TITLE), std::string::npos) << "no prompt at 11";
  EXPECT_EQ(f.screen().find("+ENTER"), std::string::npos);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.run.fit.DATA[i][0] + f.run.fit.DATA[i][1], 0.0);
  EXPECT_EQ(f.saved(), crlf("     0    3    2HN\n" + VARSO_VALUES));
}

// NVAR = 3: the entry clears the three columns of every row and asks only for the time and
// the concentration; the save packs the nine values two a record, column 3 as zeros.
TEST(Front, EntryAndSaveWithThreeVariables) {
  Front f(VARSO, varso_file(3, 2, "HN", 3), "3\n3\n11\n1.5\n7\n2.5\n8\n3.5\n9\n99\n");
  f.run.settings.DATA[3][2] = 42.0;  // column 3 of a row beyond NOBS
  f.go();
  EXPECT_NE(f.screen().find(SELECT + "+ENTER X( 1)(REAL NUMBER WITH DECIMAL): +ENTER Y( 1)(REAL NUMBER WITH "
                                     "DECIMAL): +ENTER X( 2)"),
            std::string::npos);
  EXPECT_EQ(f.run.fit.DATA[2][1], 9.0);
  EXPECT_EQ(f.run.fit.DATA[3][2], 0.0);
  EXPECT_EQ(f.saved(), crlf("     3    3    3HN\n" + VARSO_VALUES +
                            "    1.500       7.000    \n   0.0000E+00   2.500    \n    8.000      0.0000E+00\n"
                            "    3.500       9.000    \n   0.0000E+00\n"));
}

// The 100th entry prompt shows two asterisks; rows 61 to 100 are saved.
TEST(Front, EntryOfAHundredObservations) {
  std::string keys = "1\n100\n11\n";
  for (int i = 1; i <= 100; ++i) keys += std::to_string(i) + ".\n" + "1.5\n";
  Front f(VARSO, varso_file(2, 2, "HN", 2), keys + "99\n");
  f.go();
  const std::string& s = f.screen();
  EXPECT_NE(s.find("+ENTER Y(99)(REAL NUMBER WITH DECIMAL): +ENTER X(**)(REAL NUMBER WITH DECIMAL): "
                   "+ENTER Y(**)(REAL NUMBER WITH DECIMAL): " + VARSO_TITLE),
            std::string::npos);
  EXPECT_EQ(f.run.fit.DATA[99][0], 100.0);
  const std::string saved = f.saved();
  EXPECT_NE(saved.find(crlf("    99.00       1.500    \n    100.0       1.500    \n")), std::string::npos);
  EXPECT_EQ(saved.substr(0, 20), "   100    3    2HN" + NL);
  EXPECT_EQ(saved.size(), 20u + 5 * 18 + 100 * 27) << "settings, five initial values, 100 rows";
}

// The view: 20 lines of six G10.3 values (rows i, i+20, i+40), no leading blank, then the
// pause; it ignores NOBS, so rows beyond a lowered NOBS still show, while the save keeps
// only rows 1 to NOBS. A raised NOBS brings in the zeros of the cleared table.
TEST(Front, ViewAfterNobsChanged) {
  // G10.3 and the 3X after it, for the values of this table.
  const std::map<double, std::string> g = {{0.0, " 0.000E+00   "}, {1.0, "  1.00       "}, {2.0, "  2.00       "},
                                           {3.0, "  3.00       "}, {4.0, "  4.00       "}, {5.0, "  5.00       "},
                                           {95.0, "  95.0       "}, {90.0, "  90.0       "}, {85.0, "  85.0       "},
                                           {80.0, "  80.0       "}, {75.0, "  75.0       "}};
  std::string expected = " ";
  for (int k = 0; k < 3; ++k) expected += "      X           Y      ";
  expected += NL + " ";
  for (int k = 0; k < 6; ++k) expected += "  -----------";
  expected += NL;
  for (int i = 1; i <= 20; ++i) {
    double t = i <= 5 ? i : 0.0, y = i <= 5 ? 100.0 - 5 * i : 0.0;
    expected += g.at(t) + g.at(y) + g.at(0.0) + g.at(0.0) + g.at(0.0) + g.at(0.0) + NL;
  }
  expected += "Press <Enter> to continue . . ." + NL + VARSO_TITLE;

  Front lowered(VARSO, varso_file(5, 2, "HN", 5), "1\n2\n9\n\n99\n");
  lowered.go();
  EXPECT_NE(lowered.screen().find(SELECT + expected), std::string::npos) << lowered.screen();
  EXPECT_EQ(lowered.saved(), crlf("     2    3    2HN\n" + VARSO_VALUES + "    1.000       95.00    \n"
                                                                         "    2.000       90.00    \n"));

  Front raised(VARSO, varso_file(2, 2, "HN", 2), "1\n4\n99\n");
  raised.go();
  EXPECT_EQ(raised.saved(), crlf("     4    3    2HN\n" + VARSO_VALUES +
                                 "    1.000       95.00    \n    2.000       90.00    \n"
                                 "   0.0000E+00  0.0000E+00\n   0.0000E+00  0.0000E+00\n"));
}

// PIVRAXEN's selection 5 is the Michaelis constant and 13 is no selection; SOLKAR's 9 is
// the weighting letter, saved in column 17 before the time unit, and 12 is no selection.
TEST(Front, NumberingOfPivraxenAndSolkar) {
  Front piv(PIVRAXEN, "     1    3    2HN\n 60.\n 1.\n 2.\n 3.\n         1.00       50.00\n", "5\n9.5\n13\n99\n");
  piv.go();
  EXPECT_EQ(piv.run.settings.X[0], 9.5);
  EXPECT_EQ(piv.saved(), crlf("     1    3    2HN\n     60.0000    \n     9.50000    \n     2.00000    \n"
                              "     3.00000    \n    1.000       50.00    \n"));
  const std::string piv_title = NL + NL + " " + std::string(17, ' ') + "P I V R A X E N" + NL;
  EXPECT_NE(piv.screen().find(SELECT + piv_title), std::string::npos) << "13 shows the screen again";

  Front sol(SOLKAR, "     1    7    2NH\n 40.\n 2.\n 3.\n" + std::string(14, ' ') + "1." + std::string(12, ' ') + "50.\n",
            "9\nB\n10\nm\n12\n99\n");
  sol.go();
  EXPECT_EQ(sol.run.settings.WEIGHT, 'B');
  EXPECT_EQ(sol.run.settings.TUNIT, 'm');
  EXPECT_EQ(sol.run.TFAC, MIN);
  EXPECT_EQ(sol.run.settings.NP, 2);
  EXPECT_EQ(sol.saved(), crlf("     1    2    2Bm\n     40.0000    \n     2.00000    \n     3.00000    \n"
                              "     1.00000        50.0000    \n"));
}

// What a new program's table must hold for the menu and the report to work: selections in
// ascending order ending in 99, one line for each parameter's guess on the screen and in the
// report, the second concentration exactly where the data file has one, and a prompt for
// every selection that reads.
TEST(Front, EveryMenuAndReportCoverTheProgramsValues) {
  for (const Variant* v : ALL_VARIANTS) {
    const std::string name = v->file.program;
    ASSERT_FALSE(v->menu.empty()) << name;
    EXPECT_EQ(v->menu.back().number, 99) << name;
    EXPECT_EQ(v->menu.back().role, Role::SAVE) << name;
    for (size_t k = 1; k < v->menu.size(); ++k) EXPECT_LT(v->menu[k - 1].number, v->menu[k].number) << name;

    auto count = [](const auto& rows, Role role, int parameter) {
      int n = 0;
      for (const auto& row : rows) n += row.role == role && (role != Role::GUESS || row.parameter == parameter);
      return n;
    };
    int menu_guesses = 0, report_guesses = 0;
    for (const MenuRow& row : v->menu) menu_guesses += row.role == Role::GUESS;
    for (const ReportRow& row : v->report_settings) report_guesses += row.role == Role::GUESS;
    EXPECT_EQ(menu_guesses, v->file.model.NP) << name;
    EXPECT_EQ(report_guesses, v->file.model.NP) << name;
    for (int J = 0; J < v->file.model.NP; ++J) {
      EXPECT_EQ(count(v->menu, Role::GUESS, J), 1) << name << " guess " << J;
      EXPECT_EQ(count(v->report_settings, Role::GUESS, J), 1) << name << " guess " << J;
    }
    for (Role role : {Role::NOBS, Role::NP, Role::NVAR, Role::S0, Role::WEIGHT})
      EXPECT_EQ(count(v->report_settings, role, 0), 1) << name;
    for (Role role : {Role::NOBS, Role::NP, Role::NVAR, Role::S0, Role::VIEW, Role::TUNIT, Role::ENTER, Role::WEIGHT,
                      Role::DEBUG})
      EXPECT_EQ(count(v->menu, role, 0), 1) << name;
    EXPECT_EQ(count(v->menu, Role::C2, 0), v->file.has_c2() ? 1 : 0) << name;
    EXPECT_EQ(count(v->report_settings, Role::C2, 0), v->file.has_c2() ? 1 : 0) << name;

    for (const MenuRow& row : v->menu) {
      const bool reads = row.role != Role::VIEW && row.role != Role::ENTER && row.role != Role::SAVE;
      EXPECT_EQ(*row.prompt != '\0', reads) << name << " selection " << row.number;
    }
  }
}

// Leaving in the menu writes nothing: the file stays as it was.
TEST(Front, EndOfInputLeavesTheFile) {
  for (const char* keys : {"", "4\n", "4\n150\n", "11\n1.\n", "9\n", "12\n", "1\nmany\n", "x\n"}) {
    Front f(VARSO, varso_file(3, 2, "HN", 3), keys);
    try {
      f.go();
      ADD_FAILURE() << "FRONT returned for " << keys;
    } catch (const RunEnd& end) {
      EXPECT_EQ(end.status(), EXIT_ERROR) << keys;
    }
    EXPECT_EQ(f.saved(), crlf(varso_file(3, 2, "HN", 3))) << keys;
  }
}

}  // namespace
}  // namespace kin
