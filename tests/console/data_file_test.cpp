// The input data file: the settings record, the initial values and the observations
// packed two values a record; loading, saving and every way a file can be bad.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "console/data_file.hpp"
#include "console/variant.hpp"
#include "console/run_state.hpp"
#include "kinetics/records/failure.hpp"
#include "variants.hpp"
#include "support/program_run.hpp"

namespace kin {
namespace {

using test::crlf;
using test::ScratchDir;

// Reads from memory with a fresh RunState, so no earlier values can pass for loaded ones. A RunEnd
// thrown by the reader is not caught here and fails the test.
RunState parsed(const Variant& v, const std::string& text) {
  RunState run(v);
  StringLineSource source(text);
  read_run_data(run, source, v.file.file_name);
  return run;
}

// The report of a load or save that ends the run; empty when it did not.
template <class Action>
std::string report_of(Action action) {
  try {
    action();
  } catch (const RunEnd& end) {
    // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value, which does not
    // compile in a function that returns a string.
    EXPECT_EQ(end.status(), EXIT_ERROR);
    return end.report();
  }
  // An action that succeeds gives an empty report, so comparing with the expected text also fails
  // when nothing was thrown.
  return "";
}

// Counts the direct entries of the folder, whatever their kind: a link or a subfolder counts as
// one. The save tests use it to find temporary files left behind.
size_t entries_of(const ScratchDir& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++n;
  return n;
}

// The VARSO file of three observations of two variables, record by record.
const std::string WORKED_EXAMPLE = crlf(
    "     3    3    2HN\n"
    "     100.000    \n"
    "     10.0000    \n"
    "     5.00000    \n"
    "    0.500000    \n"
    "    0.300000    \n"
    "    1.000       95.00    \n"
    "    2.000       80.00    \n"
    "    3.000       50.00    \n");

TEST(DataFile, WorkedExampleIsWrittenAndLoadedBack) {
  RunState run(VARSO);
  // This assigns the whole settings object, so the observations have to be filled in after it.
  run.settings = {.NOBS = 3, .NP = 3, .NVAR = 2, .TUNIT = 'H', .WEIGHT = 'N', .S0 = 100, .C2 = 10, .X = {5, 0.5, 0.3}};
  const double obs[3][2] = {{1, 95}, {2, 80}, {3, 50}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) run.settings.DATA[i][j] = obs[i][j];
  EXPECT_EQ(data_file_text(run), WORKED_EXAMPLE);

  RunState back = parsed(VARSO, WORKED_EXAMPLE);
  EXPECT_EQ(back.settings.NOBS, 3);
  EXPECT_EQ(back.settings.NP, 3);
  EXPECT_EQ(back.settings.NVAR, 2);
  EXPECT_EQ(back.settings.TUNIT, 'H');
  EXPECT_EQ(back.settings.WEIGHT, 'N');
  // Exact comparison is meant: 0.3 read from the text must give the same double as the literal
  // 0.3.
  EXPECT_EQ(back.settings.S0, 100);
  EXPECT_EQ(back.settings.C2, 10);
  EXPECT_EQ(back.settings.X[0], 5);
  EXPECT_EQ(back.settings.X[1], 0.5);
  EXPECT_EQ(back.settings.X[2], 0.3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_EQ(back.settings.DATA[i][j], obs[i][j]);
  // Saving what was loaded must give the same bytes, which also covers the layout that the
  // comparisons of single values do not see.
  EXPECT_EQ(data_file_text(back), WORKED_EXAMPLE);
}

TEST(DataFile, SolkarSwapsTheLettersAndKeepsSixDigits) {
  RunState run(SOLKAR);
  run.settings = {.NOBS = 3, .NP = 2, .NVAR = 3, .TUNIT = 'M', .WEIGHT = 'B', .S0 = 100, .X = {5, 0.5}};
  // Each value has at most six significant digits, so nothing is lost on saving and the exact
  // comparisons below hold. The sizes call for both number forms: 0.1 is written as 0.100000,
  // while 0.00125 becomes 0.125000E-02.
  const double obs[3][3] = {{0.5, 95.25, 7}, {1.5, 0.00125, -2}, {1234, 0.1, 1e-5}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) run.settings.DATA[i][j] = obs[i][j];
  const std::string expected = crlf(
      "     3    2    3BM\n"
      "     100.000    \n"
      "     5.00000    \n"
      "    0.500000    \n"
      "    0.500000        95.2500    \n"
      "     7.00000        1.50000    \n"
      "    0.125000E-02   -2.00000    \n"
      "     1234.00       0.100000    \n"
      "    0.100000E-04\n");
  EXPECT_EQ(data_file_text(run), expected);

  RunState back = parsed(SOLKAR, expected);
  EXPECT_EQ(back.settings.TUNIT, 'M');
  EXPECT_EQ(back.settings.WEIGHT, 'B');
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(back.settings.DATA[i][j], obs[i][j]);
  EXPECT_EQ(data_file_text(back), expected);

  // The same two answers need N in column 17 and H in column 18.
  RunState letters = parsed(SOLKAR, crlf("     0    2    2NH\n 1.\n 1.\n 1.\n"));
  // With 0 observations the text can end after three initial values: S0 and the two guesses, as
  // this layout has no second concentration.
  EXPECT_EQ(letters.settings.TUNIT, 'H');
  EXPECT_EQ(letters.settings.WEIGHT, 'N');
}

TEST(DataFile, EveryLayoutRoundTrips) {
  for (const Variant* v : ALL_VARIANTS) {
    RunState run(*v);
    run.settings.NOBS = 7;
    run.settings.NP = v->file.model.NP;
    run.settings.NVAR = 3;  // 21 values: the last record holds one
    run.settings.TUNIT = 'D';
    run.settings.WEIGHT = v->file.weight_letter_is_b ? 'B' : 'Y';
    run.settings.S0 = 123.456;
    run.settings.C2 = 0.0125;
    // Three guesses are set whatever the program's NP; those beyond NP are not in its file and are
    // not compared below.
    for (int J = 0; J < 3; ++J) run.settings.X[J] = -1.5 * (J + 1);
    // The values run from -20.75 to 1.75 in quarters, so none needs more than the four digits an
    // observation keeps. A value such as 12.345 would be rounded on saving and fail the exact
    // comparison.
    for (int i = 0; i < 7; ++i)
      for (int j = 0; j < 3; ++j) run.settings.DATA[i][j] = (i + 1) * 0.25 - j * 10.5;
    const std::string text = data_file_text(run);

    // The initial values take one record each: S0, the second concentration if the layout has one,
    // and NP guesses. For VARSO that is 1 + 1 + 3 = 5.
    const size_t k = 1 + (v->file.has_c2() ? 1 : 0) + static_cast<size_t>(v->file.model.NP);
    // One settings record, k initial values and 21 observation values at two a record, rounded up
    // to 11; VARSO has 1 + 5 + 11 = 17.
    const size_t records = 1 + k + 11;
    size_t lines = 0;
    // Only CR LF pairs are counted, so a record ended by LF alone would make the count too small.
    for (size_t pos = 0; (pos = text.find("\r\n", pos)) != std::string::npos; pos += 2) ++lines;
    EXPECT_EQ(lines, records) << v->file.program;

    RunState back = parsed(*v, text);
    EXPECT_EQ(back.settings.NOBS, 7) << v->file.program;
    EXPECT_EQ(back.settings.NVAR, 3) << v->file.program;
    EXPECT_EQ(back.settings.TUNIT, 'D') << v->file.program;
    EXPECT_EQ(back.settings.WEIGHT, run.settings.WEIGHT) << v->file.program;
    EXPECT_EQ(back.settings.S0, 123.456) << v->file.program;
    // A layout without the second concentration has no record for it: the 0.0125 set above is not
    // saved, and the fresh RunState keeps its 0.
    EXPECT_EQ(back.settings.C2, v->file.has_c2() ? 0.0125 : 0.0) << v->file.program;
    for (int J = 0; J < v->file.model.NP; ++J) EXPECT_EQ(back.settings.X[J], run.settings.X[J]) << v->file.program;
    for (int i = 0; i < 7; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(back.settings.DATA[i][j], run.settings.DATA[i][j]) << v->file.program;
    EXPECT_EQ(data_file_text(back), text) << v->file.program;
  }
}

TEST(DataFile, ObservationsArePackedTwoValuesARecordAcrossRows) {
  RunState run(VARSO);
  run.settings.NOBS = 3;
  run.settings.NP = 3;
  run.settings.NVAR = 3;
  run.settings.TUNIT = 'H';
  run.settings.WEIGHT = 'Y';
  // Each value spells its own place: 21 is row 2, column 1. The record holding 13 and 21 thus
  // shows the packing running on from the end of one row into the next.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) run.settings.DATA[i][j] = 10 * (i + 1) + (j + 1);
  const std::string text = data_file_text(run);
  const std::string observations = crlf(
      "    11.00       12.00    \n"
      "    13.00       21.00    \n"
      "    22.00       23.00    \n"
      "    31.00       32.00    \n"
      "    33.00    \n");
  // Stops the test if the text is too short, because the unsigned subtraction below would wrap
  // round to a huge position.
  ASSERT_GE(text.size(), observations.size());
  EXPECT_EQ(text.substr(text.size() - observations.size()), observations);
  // The settings record is 16 columns of counts and two letters, 18 in all, and CR LF makes 20.
  EXPECT_EQ(text.substr(0, 20), crlf("     3    3    3HY\n"));
}

TEST(DataFile, RoundingOnSave) {
  // An observation keeps four significant digits (SOLKAR six); initial values six.
  RunState varso(VARSO);
  varso.settings.NOBS = 1;
  varso.settings.NVAR = 2;
  varso.settings.DATA[0][0] = 12.3456;
  varso.settings.DATA[0][1] = 0.000123456;
  varso.settings.S0 = 1234.5678;
  EXPECT_NE(data_file_text(varso).find("     1234.57    \r\n"), std::string::npos);
  // Four digits turn 12.3456 into 12.35 and 0.000123456 into 0.1235E-03. The exponent fills the
  // four columns left blank after a number without one.
  EXPECT_NE(data_file_text(varso).find("    12.35      0.1235E-03\r\n"), std::string::npos);
  RunState solkar(SOLKAR);
  solkar.settings.NOBS = 1;
  solkar.settings.NVAR = 1;
  solkar.settings.DATA[0][0] = 12.3456;
  EXPECT_NE(data_file_text(solkar).find("     12.3456    \r\n"), std::string::npos);
}

TEST(DataFile, FieldsWithoutAPointTakeImpliedDecimals) {
  // Observation fields have four implied decimals (SOLKAR six), initial values six.
  RunState v = parsed(VARSO, crlf("     1    3    2HN\n"
                                  "              25\n"
                                  " 1.\n 1.\n 1.\n 1.\n"
                                  "           25         25.\n"));
  // With no point in the field the last six digits are decimals: 25 is 25 / 1000000.
  // EXPECT_DOUBLE_EQ allows for a last-bit difference that such scaling may bring.
  EXPECT_DOUBLE_EQ(v.settings.S0, 0.000025);
  EXPECT_DOUBLE_EQ(v.settings.DATA[0][0], 0.0025);
  // A written point overrides the implied decimals, so this 25. stays 25 where the 25 beside it
  // became 0.0025.
  EXPECT_DOUBLE_EQ(v.settings.DATA[0][1], 25.0);
  RunState s = parsed(SOLKAR, crlf("     1    2    2NH\n 1.\n 1.\n 1.\n"
                                   "              25      2 5.0 0\n"));
  EXPECT_DOUBLE_EQ(s.settings.DATA[0][0], 0.000025);
  // The field "2 5.0 0" closes up to 25.00, and its point again overrides the implied decimals.
  EXPECT_DOUBLE_EQ(s.settings.DATA[0][1], 25.0);  // blanks inside a field are ignored
}

TEST(DataFile, LoadingReadsOnlyWhatTheCountsAnnounce) {
  // NP is read as written (the settings part replaces it); extra records are ignored;
  // LF line ends load as well as CR LF; a blank letter column reads a blank.
  RunState run = parsed(VARSO, "     1    7    2\n 1.\n 2.\n 3.\n 4.\n 5.\n 1.          2.\n extra\n not a number\n");
  // The number of guesses read comes from the layout, not from this 7. Otherwise the observation
  // and the lines after it would be taken as guesses, and "not a number" would end the run.
  EXPECT_EQ(run.settings.NP, 7);
  EXPECT_EQ(run.settings.TUNIT, ' ');
  EXPECT_EQ(run.settings.WEIGHT, ' ');
  EXPECT_EQ(run.settings.DATA[0][1], 2.0);

  // No observations: none is read and the table stays as it was; the counts are saved as loaded.
  {
    const std::string settings = "     0    3    2HN";
    RunState r(VARSO);
    r.settings.DATA[0][0] = 9.0;
    StringLineSource source(settings + "\n 1.\n 2.\n 3.\n 4.\n 5.\n");
    // Called directly rather than through parsed(), because the table must hold the 9 before the
    // load to show that loading leaves it alone.
    read_run_data(r, source, "VARSIN.DAT");
    EXPECT_EQ(r.settings.DATA[0][0], 9.0);
    r.settings.NP = 3;
    EXPECT_EQ(data_file_text(r).substr(0, 18), settings);
  }

  // The full table: 100 observations of 10 variables.
  RunState full(PIVRAXEN);
  full.settings.NOBS = 100;
  full.settings.NVAR = 10;
  full.settings.NP = 3;
  for (int i = 0; i < 100; ++i)
    for (int j = 0; j < 10; ++j) full.settings.DATA[i][j] = i + 0.5 * j;
  RunState back = parsed(PIVRAXEN, data_file_text(full));
  // 99 + 0.5 * 9 = 103.5, the last cell of the table. These are the largest counts accepted, and
  // they make 1000 values in 500 records.
  EXPECT_EQ(back.settings.DATA[99][9], 103.5);
  EXPECT_EQ(back.settings.DATA[0][0], 0.0);
}

TEST(DataFile, BadFilesEndTheRunWithAReportNamingTheFile) {
  const std::string head = "     2    3    2HN\n 1.\n 2.\n 3.\n 4.\n 5.\n";
  std::string nine_rows;  // of the ten that the settings record announces
  // Six records come before the observations, so nine rows fill records 7 to 15 and the missing
  // tenth is record 16, as the "short" case reports. The second number of a row starts in column
  // 14, where the second field begins.
  for (int i = 1; i <= 9; ++i) nine_rows += " " + std::to_string(i) + ".          " + std::to_string(i) + ".\n";
  struct Case {
    const char* what;
    std::optional<std::string> text;  // no value: no file
    std::string report;               // @ stands for the file name
    bool refused = false;             // the counts are refused before they are taken
  } cases[] = {
      {"missing", std::nullopt, "CANNOT OPEN THE INPUT DATA FILE @ (NO SUCH FILE OR DIRECTORY)"},
      {"empty", "", "END OF FILE IN @ AT RECORD 1 (THE SETTINGS RECORD WAS EXPECTED)"},
      {"settings only", "     2    3    2HN\n", "END OF FILE IN @ AT RECORD 2 (AN INITIAL VALUE WAS EXPECTED)"},
      {"short", "    10    3    2HN\n 1.\n 2.\n 3.\n 4.\n 5.\n" + nine_rows,
       "END OF FILE IN @ AT RECORD 16 (AN OBSERVATION RECORD WAS EXPECTED)"},
      {"bad observation", head + " 1.          2.\n 3.          ab\n",
       "UNREADABLE FIELD IN @, RECORD 8, COLUMNS 14-25 (A REAL NUMBER WAS EXPECTED)"},
      {"bad initial value", "     2    3    2HN\n 1.\n 2.\n 3.O\n",
       "UNREADABLE FIELD IN @, RECORD 4, COLUMNS 2-16 (A REAL NUMBER WAS EXPECTED)"},
      {"bad count", "     2    3    xHN\n",
       "UNREADABLE FIELD IN @, RECORD 1, COLUMNS 12-16 (THE NUMBER OF VARIABLES WAS EXPECTED)"},
      {"too many observations", "   101    3    2HN\n" + std::string(" 1.\n") + nine_rows,
       "@, RECORD 1: 101 OBSERVATIONS ARE MORE THAN THE TABLE HOLDS (100)", true},
      {"too many variables", "     2    3   11HN\n", "@, RECORD 1: 11 VARIABLES ARE MORE THAN THE TABLE HOLDS (10)",
       true},
      {"negative observations", "    -1    3    2HN\n" + std::string(" 1.\n"),
       "@, RECORD 1: -1 OBSERVATIONS: THE NUMBER CANNOT BE NEGATIVE", true},
      {"one variable", "     2    3    1HN\n",
       "@, RECORD 1: 1 VARIABLES ARE FEWER THAN AN OBSERVATION HOLDS (2: THE TIME AND A CONCENTRATION)", true},
      {"negative variables", "     2    3   -1HN\n",
       "@, RECORD 1: -1 VARIABLES ARE FEWER THAN AN OBSERVATION HOLDS (2: THE TIME AND A CONCENTRATION)", true},
      // Blank lines read as zeros: no variables.
      {"blank lines", "\n\n\n\n\n\n\n",
       "@, RECORD 1: 0 VARIABLES ARE FEWER THAN AN OBSERVATION HOLDS (2: THE TIME AND A CONCENTRATION)", true},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    const std::string name = dir.file("VARSIN.DAT");
    if (c.text) dir.write("VARSIN.DAT", *c.text);
    RunState run(VARSO);
    std::string expected = " *** " + c.report;
    // Each report holds exactly one @. One without it would make replace() throw, as find() would
    // return npos.
    expected.replace(expected.find('@'), 1, name);
    EXPECT_EQ(report_of([&] { load_run_data(run, name); }), expected) << c.what;
    if (c.text) {
      EXPECT_EQ(dir.read("VARSIN.DAT"), *c.text) << c.what;
    } else {
      EXPECT_FALSE(dir.exists("VARSIN.DAT")) << "a failed start leaves no empty file behind";
    }
    // In the "one variable" case NOBS is a valid 2, yet it must stay 0: all counts have to be
    // checked before one is stored.
    if (c.refused) {
      EXPECT_EQ(run.settings.NOBS, 0) << c.what;
    }
  }

  ScratchDir dir;
  std::filesystem::create_directory(dir.file("VARSIN.DAT"));
  RunState run(VARSO);
  // On Linux a directory can be opened for reading and fails only when read, so checking the open
  // alone would not give this report.
  EXPECT_EQ(report_of([&] { load_run_data(run, dir.file("VARSIN.DAT")); }),
            " *** CANNOT OPEN THE INPUT DATA FILE " + dir.file("VARSIN.DAT") + " (IS A DIRECTORY)");

  // A pipe of that name that nobody writes to is an empty file, not a wait.
  ASSERT_EQ(mkfifo(dir.file("PIPE.DAT").c_str(), 0600), 0);
  // An ordinary open of a FIFO for reading blocks until a writer comes, and the test would hang
  // here. Opened without blocking, it reads as end of file.
  EXPECT_EQ(report_of([&] { load_run_data(run, dir.file("PIPE.DAT")); }),
            " *** END OF FILE IN " + dir.file("PIPE.DAT") + " AT RECORD 1 (THE SETTINGS RECORD WAS EXPECTED)");
}

// The observations alone make 500 records of 27 bytes, 13500 in all, so a save of this set is sure
// to run into the 1000-byte limit part-way.
RunState big_data_set() {
  RunState run(VARSO);
  run.settings.NOBS = 100;
  run.settings.NVAR = 10;
  run.settings.NP = 3;
  for (int i = 0; i < 100; ++i)
    for (int j = 0; j < 10; ++j) run.settings.DATA[i][j] = i * 1.25 + j;
  return run;
}

TEST(DataFile, SaveReplacesTheWholeFile) {
  ScratchDir dir;
  const std::string name = dir.file("VARSIN.DAT");
  dir.write("VARSIN.DAT", std::string(5000, 'x'));
  RunState run = parsed(VARSO, WORKED_EXAMPLE);
  save_run_data(run, name);
  EXPECT_EQ(dir.read("VARSIN.DAT"), WORKED_EXAMPLE);  // nothing of the longer old file remains
  EXPECT_EQ(entries_of(dir), 1u);                     // and no temporary file is left

  // A name that is a link: the file it points to is replaced, the link stays.
  std::filesystem::create_symlink("real.dat", dir.file("LINK.DAT"));
  dir.write("real.dat", "old\n");
  // The link's target is relative and counts from the link's own folder, not from the current one.
  // Renaming a new file onto the link's name would replace the link itself, which the next check
  // rules out.
  save_run_data(run, dir.file("LINK.DAT"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("LINK.DAT")));
  EXPECT_EQ(dir.read("real.dat"), WORKED_EXAMPLE);
}

TEST(DataFile, FailedSaveLeavesThePreviousFileIntact) {
  ScratchDir dir;
  const std::string name = dir.file("VARSIN.DAT");
  dir.write("VARSIN.DAT", WORKED_EXAMPLE);
  RunState run = big_data_set();

  // The file system refuses the new text part-way.
  std::string report;
  {
    test::FileSizeLimit limit(1000);
    // Without a working limit the save would succeed and overwrite the example, so the later
    // checks would mean nothing.
    ASSERT_TRUE(limit.active());
    report = report_of([&] { save_run_data(run, name); });
  }
  EXPECT_EQ(report, " *** CANNOT WRITE THE INPUT DATA FILE " + name + " (FILE TOO LARGE)");
  // This holds only if the old file is not truncated or written to before the new text is
  // complete.
  EXPECT_EQ(dir.read("VARSIN.DAT"), WORKED_EXAMPLE);
  EXPECT_EQ(entries_of(dir), 1u);

  // A directory of that name, a folder that does not exist, a link to a full device.
  std::filesystem::create_directory(dir.file("DIR.DAT"));
  EXPECT_EQ(report_of([&] { save_run_data(run, dir.file("DIR.DAT")); }),
            " *** CANNOT CREATE THE INPUT DATA FILE " + dir.file("DIR.DAT") + " (IS A DIRECTORY)");
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("DIR.DAT")));
  EXPECT_EQ(report_of([&] { save_run_data(run, dir.file("none/VARSIN.DAT")); }),
            " *** CANNOT CREATE THE INPUT DATA FILE " + dir.file("none/VARSIN.DAT") + " (NO SUCH FILE OR DIRECTORY)");
  std::filesystem::create_symlink("/dev/full", dir.file("FULL.DAT"));
  // /dev/full opens normally and refuses every write, so the report says WRITE and not CREATE.
  // With buffered output the error may show only at the flush or close, so those results matter
  // too.
  EXPECT_EQ(report_of([&] { save_run_data(run, dir.file("FULL.DAT")); }),
            " *** CANNOT WRITE THE INPUT DATA FILE " + dir.file("FULL.DAT") + " (NO SPACE LEFT ON DEVICE)");
  EXPECT_EQ(dir.read("VARSIN.DAT"), WORKED_EXAMPLE);
  // VARSIN.DAT, DIR.DAT and the link FULL.DAT: the failed saves left no temporary file and did not
  // create the folder "none".
  EXPECT_EQ(entries_of(dir), 3u);
}

}  // namespace
}  // namespace kin
