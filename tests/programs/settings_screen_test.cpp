// Each program's title and settings screen for a known input data file, every selection's
// prompt, and the screen after every setting was changed, byte for byte. The labels,
// prompts and value fields are written out here by hand, one table per program.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/program_run.hpp"

namespace kin::test {
namespace {

const std::string NL = "\r\n";
const std::string PAUSE_LINE = "Press <Enter> to continue . . ." + NL;
// The prompt ends without a line break and closes every screen, so the tests use it to count the
// screens and to find where the reaction to an answer starts.
const std::string SELECT = " ENTER YOUR SELECTION HERE (X): ";

// A settings-screen layout: one string per line; '@' stands for the value field.
using Layout = std::vector<std::string>;

// The lines every screen starts with, and the counts 1) to 3).
Layout head() {
  // Seven lines, three of them with a value: these take the first three entries of every field
  // list, in the order observations, parameters, variables.
  return {"",
          "                     INPUT SETTINGS",
          "                     --------------",
          "",
          "  1)  THE NUMBER OF OBSERVATIONS (MAX 60)      :  @",
          "  2)  THE NUMBER OF PARAMETERS TO DETERMINE    :  @",
          "  3)  THE NUMBER OF VARIABLES (X,Y,Z,. . .)    :  @"};
}
const std::string S0_LINE = "  4)  THE INITIAL SUBSTRATE CONC. (MG/L)       :  @";
const std::string GUESSES = "                  INITIAL GUESSES OF PARAMETERS ";
const std::string SAVE = " 99)  SAVE THE INPUT FILE AND RUN";

// VARSO, BRELKAN, QUERVAL and FADRIEL: the second concentration (selection 5) and the
// three guesses (6 to 8) differ.
Layout four(const std::string& c2, const std::string& guess1, const std::string& guess2, const std::string& guess3) {
  // Fifteen lines follow the seven of head(), 22 in all, with 11 value fields: three counts, two
  // concentrations, three guesses, then the time unit, weighting and debug letters. The labels are
  // passed with one blank fewer than the screen shows; the blank put in front here brings '@' to
  // position 50.
  Layout s = head();
  // A braced list in a range-for needs one element type, so blank lines and literals are wrapped
  // in std::string to match the concatenated entries.
  for (const std::string& l :
       {S0_LINE, " " + c2 + "@", std::string(), GUESSES, " " + guess1 + "@", " " + guess2 + "@", " " + guess3 + "@",
        std::string(), std::string("  9)  VIEW THE EXISTING DATA SET "),
        std::string(" 10)  TIME UNITS ((S)ec (M)in (H)ours (D)ays   :  @"),
        std::string(" 11)  ENTER NEW DATA POINTS (NOTE: UPDATE (1))"),
        std::string(" 12)  BISQUARE WEIGHTING IN FITTING (Y OR N)   :  @"),
        std::string(" 13)  DEBUG LEVEL OF OUTPUT (Y OR N)           :  @"), SAVE, std::string()})
    s.push_back(l);
  return s;
}

// One concentration instead of two: every selection from the guesses on is one lower than in
// four(), and the screen has 21 lines and 10 value fields.
Layout pivraxen_layout() {
  Layout s = head();
  for (const char* l : {"  4)  THE INITIAL SUBSTRATE CONC. (MG/L)       :  @",
                        "",
                        "                  INITIAL GUESSES OF PARAMETERS ",
                        "  5)  THE MICHAELIS CONSTANT (MG/L)            :  @",
                        "  6)  THE SUBSTRATE INHIBITION CONSTANT (MG/L) :  @",
                        "  7)  THE LIMITING RATE (1/HR)                 :  @",
                        "",
                        "  8)  VIEW THE EXISTING DATA SET ",
                        "  9)  TIME UNITS ((S)ec (M)in (H)ours (D)ays   :  @",
                        " 10)  ENTER NEW DATA POINTS (NOTE: UPDATE (1))",
                        " 11)  BISQUARE WEIGHTING IN FITTING (Y OR N)   :  @",
                        " 12)  DEBUG LEVEL OF OUTPUT (Y OR N)           :  @",
                        " 99)  SAVE THE INPUT FILE AND RUN",
                        ""})
    s.push_back(l);
  return s;
}

// Two guesses and a separate input and output block give 24 lines and 9 value fields. The
// weighting letter (9) stands before the time unit (10), the reverse of the other layouts, so
// solkar's field lists have these two letters swapped.
Layout solkar_layout() {
  Layout s = head();
  for (const char* l : {"",
                        "  4)  THE INITIAL SUBSTRATE CONC. (MG/L)       :  @",
                        "",
                        "                  INITIAL GUESSES OF PARAMETERS ",
                        "                  ----------------------------- ",
                        "  5)  THE HALF SATURATION CONSTANT (MG/L)      :  @",
                        "  6)  THE MAXIMUM SUBS. UTIL. RATE (MG/(L HR)) :  @",
                        "",
                        "                   INPUT OUTPUT",
                        "                   ------------",
                        "  7)  VIEW THE EXISTING DATA SET  ",
                        "  8)  ENTER NEW DATA POINTS (NOTE: UPDATE (1))",
                        "  9)  TYPE OF WEIGHTING (B)ISQUARE OR (N)ONE   :  @",
                        " 10)  TIME UNITS (S)ec (M)in (H)ours (D)ays    :  @",
                        " 11)  DEBUG LEVEL OF OUTPUT (Y OR N)           :  @",
                        " 99)  SAVE THE INPUT FILE AND RUN",
                        ""})
    s.push_back(l);
  return s;
}

// The screen text of a layout with its value fields, in the order of the '@'s.
std::string fill(const Layout& layout, const std::vector<std::string>& fields) {
  // Walks the layout once and puts the next field in place of each '@'; whatever stands behind the
  // mark is dropped. Mismatches are reported with EXPECT, since the ASSERT macros return without a
  // value and cannot be used in a function that returns a string.
  std::string out;
  size_t next = 0;
  for (const std::string& line : layout) {
    size_t at = line.find('@');
    if (at == std::string::npos) {
      out += line + NL;
      continue;
    }
    // The value has to start at the same place on every line: one blank, 49 characters of label,
    // then the field. A label of the wrong length shows up here with its text, rather than only as
    // a difference in a whole screen.
    EXPECT_EQ(at, 50u) << "label of 49 characters after the blank: " << line;
    EXPECT_LT(next, fields.size());
    // When the fields run out an empty string is used, so the list is not read past its end; the
    // check above has already recorded the failure.
    out += line.substr(0, at) + (next < fields.size() ? fields[next++] : "") + NL;
  }
  EXPECT_EQ(next, fields.size());
  return out;
}

std::string title(const std::string& literal) {
  return NL + NL + " " + literal + NL + "     " + std::string(60, '-') + NL;
}

// One step of a session: what is typed after the selection prompt, and what the screen
// shows right after that prompt.
struct Step {
  std::string typed;
  // Holds only the beginning of the reaction, as the comparison stops at the length of this text.
  // It runs into the next screen where needed, to show that nothing stands in between.
  std::string shown;
};

// Everything the two tests need for one program. loaded and edited are value fields of the same
// layout before and after the steps, so both have one entry per '@'.
struct Program {
  std::string name;
  std::string data_file;
  // Goes through crlf() both when the file is written and when it is compared after the run.
  std::string file_text;
  std::string title_literal;
  Layout layout;
  // A count written by hand, against which the size of layout is checked, so that a line lost from
  // the tables is noticed.
  size_t screen_lines;
  std::vector<std::string> loaded;  // value fields of the screen for the file as loaded
  // The steps run in one session and build on each other: the number of observations typed at
  // selection 1 decides how many points the entry selection asks for later.
  std::vector<Step> steps;          // one per selection, in ascending order
  std::vector<std::string> edited;  // value fields after all the steps
};

// A prompt answered by one line: the title follows right after the unterminated prompt.
Step ask(const std::string& selection, const std::string& prompt, const std::string& answer,
         const std::string& title_literal) {
  // The typed answer does not appear in the captured screen, so the two line breaks of the next
  // title come straight after the prompt.
  return {selection + "\n" + answer + "\n", " " + prompt + NL + NL + " " + title_literal + NL};
}

Step message(const std::string& selection, const std::string& text, const std::string& title_literal) {
  // Nothing is asked here, so the selection is the only line typed. The message ends its own line,
  // which gives three line breaks before the title instead of two.
  return {selection + "\n", " " + text + NL + NL + NL + " " + title_literal + NL};
}

Step no_selection(const std::string& selection, const std::string& title_literal) {
  // Input that names no selection brings the screen back without a message. The steps try 0, 98,
  // an empty line and numbers just past the last selection.
  return {selection + "\n", NL + NL + " " + title_literal + NL};
}

// The view: heading and rule; the rows are checked elsewhere.
Step view(const std::string& selection) {
  // The second Enter in the typed text is taken by the view before the screen returns; left
  // unread, it would act as an empty selection and bring one screen more than the test counts.
  // Three X and Y pairs share a line, hence six column rules.
  std::string heading = " ";
  for (int i = 0; i < 3; ++i) heading += "      X           Y      ";
  std::string rule = " ";
  for (int i = 0; i < 6; ++i) rule += "  -----------";
  return {selection + "\n\n", heading + NL + rule + NL};
}

// New data points for NOBS rows: the '+' prompts follow one another on one line.
Step enter(const std::string& selection, int nobs, const std::string& title_literal) {
  // nobs has to be the count set at selection 1. For i = 2 the script types 2.5 and 98, and the
  // prompts show the number in two columns, as X( 2) and Y( 2).
  Step s{selection + "\n", ""};
  for (int i = 1; i <= nobs; ++i) {
    std::string n = (i < 10 ? " " : "") + std::to_string(i);
    s.typed += std::to_string(i) + ".5\n" + std::to_string(100 - i) + "\n";
    s.shown += "+ENTER X(" + n + ")(REAL NUMBER WITH DECIMAL): +ENTER Y(" + n + ")(REAL NUMBER WITH DECIMAL): ";
  }
  s.shown += NL + NL + " " + title_literal + NL;
  return s;
}

const std::string I3 = "         3";
const std::string I2 = "         2";
const std::string I4 = "         4";

std::vector<Program> programs() {
  std::vector<Program> p;

  {
    const std::string T = "                       V A R S O";
    // The file claims 7 parameters, yet the screen has to show 3. Selection 1 raises the count to
    // 4, so the entry step asks for four points. Values take four significant digits in a field of
    // 12: 100 shows as 100.0 and 0.5 as 0.5000.
    p.push_back({"varso", "VARSIN.DAT",
                 "     3    7    2HN\n 100.\n 10.\n 5.\n 0.5\n 0.3\n"
                 "         1.00       95.00\n         2.00       80.00\n         3.00       50.00\n",
                 T,
                 four(" 5)  THE INITIAL MICROBIAL CONC  (MG CELLS/L) :  ",
                      " 6)  THE HALF SATURATION CONSTANT (MG/L)      :  ",
                      " 7)  THE MICROBIAL YIELD COEFFICIENT (MG/MG)  :  ",
                      " 8)  THE MAXIMUM SPECIFIC GROWTH RATE (1/HR)  :  "),
                 22,
                 {I3, I3, I2, "   100.0    ", "   10.00    ", "   5.000    ", "  0.5000    ", "  0.3000    ", "H", "N",
                  "N"},
                 {ask("1", "THE NUMBER OF OBSERVATIONS (MAX 60): ", "4", T),
                  message("2", "THE NUMBER OF PARAMETERS TO DETERMINE IS 3", T),
                  ask("3", "THE NUMBER OF VARIABLES (X, Y, Z,...): ", "3", T),
                  ask("4", "INITIAL SUBSTRATE CONCENTRATION (MG/L): ", "150", T),
                  ask("5", "INITIAL MICROBIAL CONCENTRATION (MG CELLS/L): ", "20", T),
                  ask("6", "THE HALF SATURATION CONSTANT (MG/L): ", "6", T),
                  ask("7", "MICROBIAL YIELD (MG/MG): ", "0.4", T),
                  ask("8", "MAXIMUM SPECIFIC GROWTH RATE (1/HR):", "0.25", T),
                  view("9"),
                  ask("10", "TIME UNITS ((S)ec (M)in (H)ours (D)ays)         :", "m", T),
                  enter("11", 4, T),
                  ask("12", " ENTER Y FOR BISQUARE WEIGHTING: ", "y", T),
                  ask("13", " ENTER Y FOR DEBUG LEVEL: ", "Y", T),
                  no_selection("14", T)},
                 {I4, I3, I3, "   150.0    ", "   20.00    ", "   6.000    ", "  0.4000    ", "  0.2500    ", "m", "y",
                  "Y"}});
  }
  {
    // The values reach both limits of the plain notation: 0.05 lies below 0.1 and 25000 has more
    // than four digits before the point, so they switch to 0.5000E-01 and 0.2500E+05. The
    // concentration -2 is accepted and keeps its sign.
    const std::string T = "                    B R E L K A N";
    p.push_back({"brelkan", "BRELIN.DAT",
                 "     2    3    2MY\n 250.\n 0.05\n 1.5\n 22.5\n 0.125\n         1.00       95.00\n"
                 "         2.00       80.00\n",
                 T,
                 four(" 5)  THE INITIAL MICROBIAL CONC  (MG CELLS/L) :  ",
                      " 6)  THE BRELKAN SATURATION COEFF.(-)         :  ",
                      " 7)  THE MICROBIAL YIELD COEFFICIENT (MG/MG)  :  ",
                      " 8)  THE MAXIMUM SPECIFIC GROWTH RATE(1/HR)   :  "),
                 22,
                 {I2, I3, I2, "   250.0    ", "  0.5000E-01", "   1.500    ", "   22.50    ", "  0.1250    ", "M", "Y",
                  "N"},
                 {ask("1", "THE NUMBER OF OBSERVATIONS (MAX 60): ", "3", T),
                  message("2", "THE NUMBER OF PARAMETERS TO DETERMINE IS 3", T),
                  ask("3", "THE NUMBER OF VARIABLES (X, Y, Z,...): ", "2", T),
                  ask("4", "INITIAL SUBSTRATE CONCENTRATION (MG/L): ", "25000", T),
                  ask("5", "INITIAL MICROBIAL CONCENTRATION (MG CELLS/L): ", "-2", T),
                  ask("6", "THE BRELKAN SATURATION COEFF.(-): ", "0.75", T),
                  ask("7", "MICROBIAL YIELD (MG/MG): ", "0.6", T),
                  ask("8", "MAXIMUM SPECIFIC GROWTH RATE (1/HR):", "1.25", T),
                  view("9"),
                  ask("10", "TIME UNITS ((S)ec (M)in (H)ours (D)ays)         :", "D", T),
                  enter("11", 3, T),
                  ask("12", " ENTER Y FOR BISQUARE WEIGHTING: ", "N", T),
                  ask("13", " ENTER Y FOR DEBUG LEVEL: ", "y", T),
                  no_selection("0", T)},
                 {I3, I3, I2, "  0.2500E+05", "  -2.000    ", "  0.7500    ", "  0.6000    ", "   1.250    ", "D", "N",
                  "y"}});
  }
  {
    // Two observations of three variables make six numbers, here in three rows of two. Selection 1
    // then lowers the count to 1, so the entry step asks for a single point. The 98 at the end is
    // next to the 99 that saves and runs, but only redraws the screen.
    const std::string T = "                    Q U E R V A L";
    p.push_back({"querval", "QUERVAL.DAT",
                 "     2    3    3SN\n 25000.\n 12.\n 7.\n 8.\n 9.\n         1.00       95.00\n"
                 "         0.00        2.00\n        80.00        0.00\n",
                 T,
                 four(" 5)  THE INITIAL INHIBITOR CONC. (MG/L)       :  ",
                      " 6)  THE UNCOMPETITIVE INHIBITION CNST. (MG/L):  ",
                      " 7)  THE MICHAELIS CONSTANT (MG/L)            :  ",
                      " 8)  THE LIMITING RATE (1/HR)                 :  "),
                 22,
                 {I2, I3, I3, "  0.2500E+05", "   12.00    ", "   7.000    ", "   8.000    ", "   9.000    ", "S", "N",
                  "N"},
                 {ask("1", "THE NUMBER OF OBSERVATIONS (MAX 60): ", "1", T),
                  message("2", "THE NUMBER OF PARAMETERS TO DETERMINE IS 3", T),
                  ask("3", "THE NUMBER OF VARIABLES (X, Y, Z,...): ", "2", T),
                  ask("4", "INITIAL SUBSTRATE CONCENTRATION (MG/L): ", "60", T),
                  ask("5", "INITIAL INHIBITOR CONCENTRATION (MG/L): ", "5", T),
                  ask("6", "THE UNCOMPETITIVE INHIBITION CONST. (MG/L): ", "11", T),
                  ask("7", "THE MICHAELIS CONSTANT (MG/L): ", "13", T),
                  ask("8", "LIMITING RATE (1/HR):", "0.05", T),
                  view("9"),
                  ask("10", "TIME UNITS ((S)ec (M)in (H)ours (D)ays)         :", "h", T),
                  enter("11", 1, T),
                  ask("12", " ENTER Y FOR BISQUARE WEIGHTING: ", "Y", T),
                  ask("13", " ENTER Y FOR DEBUG LEVEL: ", "N", T),
                  no_selection("98", T)},
                 {"         1", I3, I2, "   60.00    ", "   5.000    ", "   11.00    ", "   13.00    ", "  0.5000E-01",
                  "h", "Y", "N"}});
  }
  {
    // B is kept as the weighting answer although its prompt asks for Y, and an empty answer to the
    // debug prompt shows as one blank. The last step is an empty selection. In the loaded fields
    // -0.5 uses the column in front of the leading zero for its sign.
    const std::string T = "                    F A D R I E L";
    p.push_back({"fadriel", "FADRIN.DAT",
                 "     3    3    2DY\n 1.\n 2.\n 3.\n 4.\n -0.5\n         1.00       95.00\n"
                 "         2.00       80.00\n         3.00       50.00\n",
                 T,
                 four(" 5)  THE INITIAL INHIBITOR CONC. (MG/L)       :  ",
                      " 6)  THE COMPETITIVE INHIBITION CONST. (MG/L) :  ",
                      " 7)  THE MICHAELIS CONSTANT (MG/L)            :  ",
                      " 8)  THE LIMITING RATE (1/HR)                 :  "),
                 22,
                 {I3, I3, I2, "   1.000    ", "   2.000    ", "   3.000    ", "   4.000    ", " -0.5000    ", "D", "Y",
                  "N"},
                 {ask("1", "THE NUMBER OF OBSERVATIONS (MAX 60): ", "2", T),
                  message("2", "THE NUMBER OF PARAMETERS TO DETERMINE IS 3", T),
                  ask("3", "THE NUMBER OF VARIABLES (X, Y, Z,...): ", "2", T),
                  ask("4", "INITIAL SUBSTRATE CONCENTRATION (MG/L): ", "40", T),
                  ask("5", "INITIAL INHIBITOR CONCENTRATION (MG/L): ", "2.5", T),
                  ask("6", "THE COMPETITIVE INHIBITION CONST. (MG/L): ", "6.25", T),
                  ask("7", "THE MICHAELIS CONSTANT (MG/L): ", "7", T),
                  ask("8", "LIMITING RATE (1/HR):", "8", T),
                  view("9"),
                  ask("10", "TIME UNITS ((S)ec (M)in (H)ours (D)ays)         :", "S", T),
                  enter("11", 2, T),
                  ask("12", " ENTER Y FOR BISQUARE WEIGHTING: ", "B", T),
                  ask("13", " ENTER Y FOR DEBUG LEVEL: ", "", T),
                  no_selection("", T)},
                 {I2, I3, I2, "   40.00    ", "   2.500    ", "   6.250    ", "   7.000    ", "   8.000    ", "S", "B",
                  " "}});
  }
  {
    // The lower-case h and y of the file appear on the screen as they are. Without a second
    // concentration the file has four values after the counts and the guesses sit at selections 5
    // to 7, so 13, the debug level in four(), names nothing here.
    const std::string T = "                 P I V R A X E N";
    p.push_back({"pivraxen", "PIVRIN.DAT",
                 "     2    3    2hy\n 60.\n 11.\n 12.\n 13.\n         1.00       95.00\n         2.00       80.00\n",
                 T, pivraxen_layout(), 21,
                 {I2, I3, I2, "   60.00    ", "   11.00    ", "   12.00    ", "   13.00    ", "h", "y", "N"},
                 {ask("1", "THE NUMBER OF OBSERVATIONS (MAX 60): ", "3", T),
                  message("2", "THE NUMBER OF PARAMETERS TO DETERMINE IS 3", T),
                  ask("3", "THE NUMBER OF VARIABLES (X, Y, Z,...): ", "2", T),
                  ask("4", "INITIAL SUBSTRATE CONCENTRATION (MG/L): ", "100", T),
                  ask("5", "THE MICHAELIS CONSTANT (MG/L): ", "1.5", T),
                  ask("6", "SUSTRATE INHIBITION CONSTANT (MG/L): ", "22.5", T),
                  ask("7", "LIMITING RATE (1/HR):", "0.125", T),
                  view("8"),
                  ask("9", "TIME UNITS ((S)ec (M)in (H)ours (D)ays)         :", "M", T),
                  enter("10", 3, T),
                  ask("11", " ENTER Y FOR BISQUARE WEIGHTING: ", "Y", T),
                  ask("12", " ENTER Y FOR DEBUG LEVEL: ", "Y", T),
                  no_selection("13", T)},
                 {I3, I3, I2, "   100.0    ", "   1.500    ", "   22.50    ", "  0.1250    ", "M", "Y", "Y"}});
  }
  {
    // The record has the weighting letter first and then the time unit, and its data columns are
    // wider than in the other files. The 7 parameters of the file have to show as 2. Points are
    // entered at selection 8, ahead of the three letters at 9 to 11; 12 and 13 are both
    // unassigned.
    const std::string T = "                     S O L K A R";
    p.push_back({"solkar", "SOLKIN.DAT",
                 "     3    7    2BM\n 40.\n 2.5\n 6.25\n            1.00          95.00\n"
                 "            2.00          80.00\n            3.00          50.00\n",
                 T, solkar_layout(), 24,
                 {I3, I2, I2, "   40.00    ", "   2.500    ", "   6.250    ", "B", "M", "N"},
                 {ask("1", "THE NUMBER OF OBSERVATIONS (MAX 60): ", "2", T),
                  message("2", "THE NUMBER OF PARAMETERS TO DETERMINE IS 2", T),
                  ask("3", "THE NUMBER OF VARIABLES (X, Y, Z,...): ", "2", T),
                  ask("4", "INITIAL SUBSTRATE CONCENTRATION (MG/L): ", "0.05", T),
                  ask("5", "THE HALF SATURATION CONSTANT (MG/L): ", "7", T),
                  ask("6", "MAXIMUM SUBSTRATE UTILIZATION RATE (MG/(L HR)):", "9", T),
                  view("7"),
                  enter("8", 2, T),
                  ask("9", " ENTER B FOR BISQUARE OR N FOR NO WEIGHTING: ", "N", T),
                  ask("10", " ENTER TIME UNITS (S)ec (M)in (H)rs (D)ays: ", "d", T),
                  ask("11", " ENTER Y FOR DEBUG LEVEL: ", "Y", T),
                  no_selection("12", T),
                  no_selection("13", T)},
                 {I2, I2, I2, "  0.5000E-01", "   7.000    ", "   9.000    ", "N", "d", "Y"}});
  }
  return p;
}

// GoogleTest finds this overload through the namespace of Program and prints the name in its
// messages; without it the bytes of the struct would be dumped.
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

class SettingsScreen : public ::testing::TestWithParam<Program> {};

// The screen for the file as loaded: the title, the settings (NP as the program fixes it,
// whatever the file says) and the selection prompt, written once before the first answer.
TEST_P(SettingsScreen, LoadedFileShowsTitleAndSettings) {
  const Program& p = GetParam();
  ASSERT_EQ(p.layout.size(), p.screen_lines);
  ScratchDir dir;
  dir.write(p.data_file, crlf(p.file_text));
  // The single Enter passes the opening pause; the input then ends at the selection prompt, and
  // the program leaves with status 2.
  ProgramResult r = run_program(p.name, dir, "\n");
  EXPECT_EQ(r.status, 2);
  // The text before the pause is not compared; the settings screen starts right behind this line.
  size_t at = r.screen.find(PAUSE_LINE);
  ASSERT_NE(at, std::string::npos) << r.screen;
  std::string expected = title(p.title_literal) + fill(p.layout, p.loaded) + SELECT;
  EXPECT_EQ(r.screen.substr(at + PAUSE_LINE.size(), expected.size()), expected);
  EXPECT_EQ(r.screen.find(SELECT, at + PAUSE_LINE.size() + expected.size()), std::string::npos)
      << "one screen only";
  EXPECT_EQ(dir.read(p.data_file), crlf(p.file_text));
}

// Every selection in turn: its prompt (or message, view, entry prompts) right after the
// selection prompt, then the whole screen again; the last screen shows every new value,
// the letters exactly as typed.
TEST_P(SettingsScreen, EverySelectionPromptsAndStores) {
  const Program& p = GetParam();
  ScratchDir dir;
  dir.write(p.data_file, crlf(p.file_text));
  std::string typed = "\n";
  for (const Step& s : p.steps) typed += s.typed;
  ProgramResult r = run_program(p.name, dir, typed);
  EXPECT_EQ(r.status, 2);

  // Each entry is the position right behind a prompt, where the reaction to the next typed
  // selection begins.
  std::vector<size_t> prompts;
  for (size_t at = r.screen.find(SELECT); at != std::string::npos; at = r.screen.find(SELECT, at + 1))
    prompts.push_back(at + SELECT.size());
  // One screen comes before the first step and one after each: varso's 14 steps give 15 prompts.
  // An answer left unread or taken as a selection changes this count. A mismatch stops the test,
  // because the indexing below relies on the size.
  ASSERT_EQ(prompts.size(), p.steps.size() + 1) << r.screen;
  for (size_t k = 0; k < p.steps.size(); ++k)
    EXPECT_EQ(r.screen.substr(prompts[k], p.steps[k].shown.size()), p.steps[k].shown) << "step " << k + 1;

  std::string last = title(p.title_literal) + fill(p.layout, p.edited) + SELECT;
  // The last prompt ends the last screen, so the expected text is compared backwards from there;
  // this check keeps the unsigned subtraction from wrapping.
  ASSERT_GE(prompts.back(), last.size());
  EXPECT_EQ(r.screen.substr(prompts.back() - last.size(), last.size()), last);
  EXPECT_EQ(dir.read(p.data_file), crlf(p.file_text)) << "nothing is saved before 99";
}

INSTANTIATE_TEST_SUITE_P(Programs, SettingsScreen, ::testing::ValuesIn(programs()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kin::test
