// Reading CSV files into curves: the settings of comment lines, the columns, S0, the
// time units, and every bad input with its message.

#include "input/input.hpp"
#include "input/csv_cells.hpp"
#include "input/csv_table.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/program_run.hpp"

namespace kin::cli {
namespace {

using test::ScratchDir;

// A fresh copy on each call, for tests that go on to change a field.
InputOptions solkar_min() {
  InputOptions o;
  o.model = "solkar";
  o.time_unit = "min";
  return o;
}

// The first comment line mentions S0 and CI in running prose and must not be read as a setting;
// the second is one, whatever the case of its key and the blanks before it. S0 is 85 here because
// of the row at time 0.
TEST(CsvInput, CommentsHeaderAndFirstRowAtTimeZero) {
  ScratchDir dir;
  dir.write("a8.csv",
            "# this file: well A8, S0 = first value = 85 umol/L, inhibitor CI = 0.0269 mmol/L\n"
            "#   Time-Unit = min\n"
            "time_min,abts\n"
            "0.0,85.0\n"
            "1.5,81.25\n"
            "3,78\n"
            "\n"
            "4.5,75.5\n");
  std::vector<LoadedCurve> curves = load_curves(dir.file("a8.csv"), {.model = "solkar"});
  ASSERT_EQ(curves.size(), 1u);
  const LoadedCurve& c = curves[0];
  EXPECT_EQ(c.curve.label, dir.file("a8.csv"));
  EXPECT_EQ(c.model->name, "solkar");
  EXPECT_EQ(c.time_unit, TimeUnit::min);
  EXPECT_EQ(c.curve.s0, 85.0);
  EXPECT_EQ(c.s0_source, "the first row (line 4), time 0");
  // Minutes to hours by the programs' own single-precision factor.
  ASSERT_EQ(c.curve.t.size(), 3u);
  // Exact equality holds only if the loader multiplies by the same float quotient; the double 1.0
  // / 60 differs in its last digits.
  EXPECT_EQ(c.curve.t[0], 1.5 * static_cast<double>(1.0f / 60.0f));
  EXPECT_EQ(c.curve.c, (std::vector<double>{81.25, 78, 75.5}));
  // times keeps the file's own unit while curve.t is in hours.
  EXPECT_EQ(c.times, (std::vector<double>{1.5, 3, 4.5}));
  EXPECT_EQ(c.lines, (std::vector<int>{5, 6, 8}));
  EXPECT_TRUE(c.start.empty());
  EXPECT_FALSE(c.weighting.has_value());
}

// The same file is read twice, first with only the model given, then with options that contradict
// its comment lines.
TEST(CsvInput, SettingsOfCommentLinesAndFlagsOverThem) {
  ScratchDir dir;
  dir.write("c.csv",
            "# CI = 0.0269\n# s0 = 2\n# time-unit = min\n# weighting = bisquare\n# start = KC=-0.05,KM=3,VM=1\n"
            "t,s\n0,2\n5,1.98\n10,1.96\n15,1.94\n");
  LoadedCurve c = load_curves(dir.file("c.csv"), {.model = "fadriel"}).at(0);
  EXPECT_EQ(c.curve.second, 0.0269);
  EXPECT_EQ(c.curve.s0, 2);
  EXPECT_EQ(c.s0_source, "line 2 (# s0 = 2)");
  // With S0 given, the row at time 0 equal to it has a zero residual: not an observation.
  EXPECT_EQ(c.curve.t.size(), 3u);
  // The row at time 0 is dropped from the fit's curve but stays in times, so the two vectors can
  // differ in length.
  EXPECT_EQ(c.times.size(), 4u);
  EXPECT_EQ(c.weighting, analysis::Weighting::bisquare);
  // A minus sign on a start value marks the parameter as fixed: KC=-0.05 is stored as 0.05 with
  // its flag in fixed set.
  EXPECT_EQ(c.start, (std::vector<double>{0.05, 3, 1}));
  EXPECT_EQ(c.fixed, (std::vector<bool>{true, false, false}));

  // An explicit CI of 0.0 is a value and must replace the file's 0.0269, unlike an option left
  // unset. The start option names VM alone, in lower case, so KC and KM keep the file's values.
  InputOptions o{.model = "fadriel", .s0 = 2.5, .ci = 0.0, .time_unit = "s", .start = "vm=2"};
  c = load_curves(dir.file("c.csv"), o).at(0);
  EXPECT_EQ(c.curve.s0, 2.5);
  EXPECT_EQ(c.s0_source, "--s0");
  EXPECT_EQ(c.curve.second, 0);
  EXPECT_EQ(c.time_unit, TimeUnit::s);
  EXPECT_EQ(c.curve.t.size(), 4u);  // time 0 at 2 differs from S0 2.5: a real residual
  EXPECT_EQ(c.start, (std::vector<double>{0.05, 3, 2}));
}

// Columns can be chosen by name in either case or by number from 1, and the curves come in the
// order asked for: "b" gives B first, then 2 gives A. The last row has no note cell, which does no
// harm because that column is not chosen.
TEST(CsvInput, ReplicateColumnsGiveOneCurveEach) {
  ScratchDir dir;
  dir.write("r.csv", "time;A;B;note\n0;10;11;x\n1;9;9.5;y\n2;8;;\n3;7;8;z\n4;6;7\n");
  InputOptions o = solkar_min();
  o.columns = "time,b,2";
  std::vector<LoadedCurve> curves = load_curves(dir.file("r.csv"), o);
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[0].curve.label, dir.file("r.csv") + ":B");
  // Each curve takes S0 from its own column's first row, 11 for B and 10 for A.
  EXPECT_EQ(curves[0].curve.s0, 11);
  EXPECT_EQ(curves[0].times, (std::vector<double>{1, 3, 4}));  // the empty cell is a missing value
  EXPECT_EQ(curves[1].curve.label, dir.file("r.csv") + ":A");
  EXPECT_EQ(curves[1].curve.c, (std::vector<double>{9, 8, 7, 6}));
}

TEST(CsvInput, SpreadsheetAndInstrumentForms) {
  ScratchDir dir;
  // Byte-order mark and CR LF of a spreadsheet; quoted header cells.
  dir.write("x.csv", "\xEF\xBB\xBF\"time\",\"conc\"\r\n0,5\r\n1,4\r\n2,3\r\n3,2.5\r\n");
  // The byte-order mark must be removed before the first cell is parsed, or its opening quote
  // would not be the cell's first character. CR must not stay on the last cell either.
  EXPECT_EQ(load_curves(dir.file("x.csv"), solkar_min()).at(0).curve.c, (std::vector<double>{4, 3, 2.5}));
  // No header, blank-separated columns.
  dir.write("y.txt", "0   5\n1\t4\n2 3\n+3 2.5e0\n");
  // Blanks and tabs may separate cells even within one file, and a first row made of numbers is
  // data, not a header. A leading plus sign and an exponent are accepted.
  EXPECT_EQ(load_curves(dir.file("y.txt"), solkar_min()).at(0).times, (std::vector<double>{1, 2, 3}));
}

TEST(CsvInput, WhatSpreadsheetsWriteIsRead) {
  ScratchDir dir;
  // Decimal commas with --decimal-comma; NA and an empty cell are missing values.
  dir.write("e.csv", "time;conc\n0;5\n1;4,5\n2;NA\n3;3,5\n4;\n5;2,75\n");
  InputOptions o = solkar_min();
  o.decimal_comma = true;
  LoadedCurve c = load_curves(dir.file("e.csv"), o).at(0);
  EXPECT_EQ(c.curve.c, (std::vector<double>{4.5, 3.5, 2.75}));
  EXPECT_EQ(c.left_out, (std::vector<int>{4, 6}));
  // Clock times, in the file's time unit, else in seconds.
  dir.write("k.csv", "time,conc\n0:00:00,5\n0:01:30,4.5\n1:00:00.5,4\n1:30:00,3.5\n");
  // The file's unit is minutes here, so 0:01:30 becomes 1.5 and 1:00:00.5 becomes 3600.5 / 60.
  EXPECT_EQ(load_curves(dir.file("k.csv"), solkar_min()).at(0).times, (std::vector<double>{1.5, 3600.5 / 60, 90}));
  // With no unit given, clock times fix it as seconds instead of being refused as plain numbers
  // would be.
  c = load_curves(dir.file("k.csv"), {.model = "solkar"}).at(0);
  EXPECT_EQ(c.time_unit, TimeUnit::s);
  EXPECT_EQ(c.times, (std::vector<double>{90, 3600.5, 5400}));
  dir.write("m.csv", "time,conc\n00:00,5\n01:30,4.5\n02:00,4\n02:30,3.5\n");
  // Two parts are read as minutes and seconds, not hours and minutes: 01:30 is 90 seconds.
  EXPECT_EQ(load_curves(dir.file("m.csv"), {.model = "solkar"}).at(0).times, (std::vector<double>{90, 120, 150}));
  // A product curve: S = S0 - (P - P(0)).
  dir.write("p.csv", "# s0 = 2\ntime,A410\n0,0.05\n1,0.25\n2,0.45\n3,0.6\n");
  // With S0 = 2 and P(0) = 0.05, the product 0.25 gives 2 - 0.20 = 1.8 and 0.6 gives 2 - 0.55 =
  // 1.45. The row at time 0 comes out equal to S0 and is no observation, which leaves three.
  c = load_curves(dir.file("p.csv"), {.model = "solkar", .time_unit = "min", .observe = "product"}).at(0);
  EXPECT_EQ(c.curve.s0, 2);
  ASSERT_EQ(c.curve.c.size(), 3u);
  EXPECT_NEAR(c.curve.c[0], 1.8, 1e-12);
  EXPECT_NEAR(c.curve.c[2], 1.45, 1e-12);
}

TEST(CsvInput, ClockTimesOnlyWhereTheyAreWhole) {
  // The first part has no upper limit, so 100:00 is accepted, and the seconds may have a fraction.
  for (const char* text : {"1:30", "0:01:30", "12:00:00.25", "100:00"}) EXPECT_TRUE(clock_seconds(text)) << text;
  // Parts after the first need two digits and must stay below 60; an empty part, a letter, a
  // fourth part or a number without a colon is not a clock time.
  for (const char* text : {"1:3", "1:60", "0:61:00", "1::30", ":30", "1:30:", "a:30", "1.5", "1:2:3:4"})
    EXPECT_FALSE(clock_seconds(text)) << text;
  EXPECT_EQ(*clock_seconds("2:03:04.5"), 2 * 3600 + 3 * 60 + 4.5);
}

// parse_start returns the values in the model's own order, KS, YLD, Umax, whatever the order, case
// or blanks of the text. It keeps the sign of -5; a loaded curve instead holds the absolute value
// and a fixed flag.
TEST(StartValues, NamesValuesDefaults) {
  const analysis::ModelInfo& varso = *analysis::find_model("varso");
  EXPECT_EQ(parse_start("umax=0.3, KS=-5 ,YLD=0.5", varso, "--start", 0, {}),
            (std::vector<double>{-5, 0.5, 0.3}));
  // The last argument holds earlier values for parameters the text does not name. When it is
  // empty, as in the other calls here, the text must name each parameter.
  EXPECT_EQ(parse_start("YLD=0.7", varso, "--start", 0, {4, 0.6, 0.25}), (std::vector<double>{4, 0.7, 0.25}));
  // Returns "no error" when nothing is thrown, so a missing refusal shows up as a failed
  // comparison.
  auto message = [&](const std::string& text) {
    try {
      parse_start(text, varso, "--start", 0, {});
    } catch (const InputError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message("KS=1,YLD=2"), "--start: no start value for Umax (give all of KS, YLD, Umax)");
  EXPECT_EQ(message("KX=1"), "--start: no parameter \"KX\" in varso (KS, YLD, Umax)");
  EXPECT_EQ(message("KS=abc"), "--start: start value of KS is not a number: \"abc\"");
  EXPECT_EQ(message("KS"), "--start: start value \"KS\" is not NAME=VALUE");
}

// text is a C string and would end at a NUL byte, so binary content has a test of its own below.
struct BadInput {
  const char* name;
  const char* text;  // the file's content
  InputOptions options;
  const char* message;  // what() after the file's path
};

void PrintTo(const BadInput& b, std::ostream* os) { *os << b.name; }

class CsvBadInput : public testing::TestWithParam<BadInput> {};

// The whole message is compared, since its wording and its line and column are what a user has to
// go by.
TEST_P(CsvBadInput, IsRefusedWithItsPlace) {
  const BadInput& b = GetParam();
  ScratchDir dir;
  dir.write("d.csv", b.text);
  try {
    load_curves(dir.file("d.csv"), b.options);
    FAIL() << "no error";
  } catch (const InputError& e) {
    std::string what = e.what();
    const std::string path = dir.file("d.csv");
    // The scratch folder's path changes from run to run, so a leading path is cut to "d.csv" for
    // the table's sake. Messages that begin with an option, such as "--columns:", pass through
    // unchanged.
    if (what.compare(0, path.size(), path) == 0) what = "d.csv" + what.substr(path.size());
    EXPECT_EQ(what, b.message);
  }
}

// Shared by the table and the tests below, hence const.
const InputOptions SOLKAR_MIN{.model = "solkar", .time_unit = "min"};

// Places are path:line:column, counted from 1 with comments and header included. In TooFewRows the
// first of three rows becomes S0, leaving 2 observations, while 2 free parameters need at least 3;
// fixing KS with a negative start value lowers that to 2. In ProductBeyondS0 the product formed is
// 1.3 - 0.1 = 1.2, more than S0 = 1. Problems with an option's value name the option instead of
// the file.
INSTANTIATE_TEST_SUITE_P(
    Table, CsvBadInput,
    testing::Values(
        BadInput{"Empty", "", SOLKAR_MIN, "d.csv: empty file: no rows of numbers"},
        BadInput{"OnlyHeader", "# a note\ntime,conc\n", SOLKAR_MIN, "d.csv: no numbers: the file has no rows of data"},
        BadInput{"NotACurve", "Published data\n\nUnits are the sources' own, as each header says.\nKeep them out.\n",
                 SOLKAR_MIN, "d.csv: no numbers: not a curve's CSV (no row holds a time in column \"Published\")"},
        BadInput{"NotANumber", "t,c\n0,5\n1,4\n2,abc\n", SOLKAR_MIN, "d.csv:4:2: not a number: \"abc\""},
        BadInput{"NaN", "t,c\n0,5\n1,nan\n2,3\n", SOLKAR_MIN, "d.csv:3:2: not a finite number: \"nan\""},
        BadInput{"Inf", "t,c\n0,5\n-inf,4\n2,3\n", SOLKAR_MIN, "d.csv:3:1: not a finite number: \"-inf\""},
        BadInput{"Overflow", "t,c\n0,5\n1,1e999\n2,3\n", SOLKAR_MIN, "d.csv:3:2: too large a number (beyond 1.8e308): \"1e999\""},
        BadInput{"TimesNotIncreasing", "t,c\n0,5\n2,4\n2,3\n3,2\n", SOLKAR_MIN,
                 "d.csv:4:1: time 2 does not come after 2 (line 3): times must increase"},
        BadInput{"NegativeTime", "t,c\n-1,5\n2,4\n", {.model = "solkar", .s0 = 5, .time_unit = "min"},
                 "d.csv:2:1: negative time -1"},
        BadInput{"NegativeConcentration", "t,c\n0,5\n1,4\n2,-0.5\n", SOLKAR_MIN,
                 "d.csv:4:2: negative concentration -0.5"},
        BadInput{"TooFewRows", "t,c\n0,5\n1,4\n2,3\n", SOLKAR_MIN,
                 "d.csv:4: 2 observations for the 2 free parameters of solkar: at least 3 are needed"},
        BadInput{"TooFewRowsWithFixed", "# start = KS=-1,Umax=2\nt,c\n0,5\n1,4\n", SOLKAR_MIN,
                 "d.csv:4: 1 observation for the 1 free parameters of solkar: at least 2 are needed"},
        BadInput{"NeedsX0", "t,c\n0,5\n1,4\n2,3\n3,2\n4,1\n", {.model = "varso", .time_unit = "h"},
                 "d.csv: varso needs X0, the initial microbial concentration: give --x0 or a line \"# x0 = V\""},
        BadInput{"NeedsCI", "# this file: inhibitor CI = 0.0269 mmol/L\nt,c\n0,5\n1,4\n2,3\n3,2\n",
                 {.model = "querval", .time_unit = "h"},
                 "d.csv: querval needs CI, the inhibitor concentration: give --ci or a line \"# ci = V\" (0 for a "
                 "control)"},
        BadInput{"ColumnsOfDifferentLength", "t,a,b\n0,5,5\n1,4,4\n2,3\n3,2\n", {.model = "solkar", .columns = "1,2,3", .time_unit = "h"},
                 "d.csv:4:3: no value in column \"b\" while column \"t\" goes on to line 5 (columns of different "
                 "length)"},
        BadInput{"NoTimeForValue", "t,c\n0,5\n,4\n2,3\n3,2\n", SOLKAR_MIN,
                 "d.csv:3:1: no time for the value in column \"c\""},
        BadInput{"NoS0", "t,c\n1,5\n2,4\n3,3\n", SOLKAR_MIN,
                 "d.csv:2:1: no S0: give --s0, a line \"# s0 = V\", or a first row at time 0"},
        BadInput{"ZeroS0", "t,c\n0,0\n1,0\n2,0\n3,0\n", SOLKAR_MIN, "d.csv:2: S0 must be positive, not 0"},
        BadInput{"NoTimeUnit", "t,c\n0,5\n1,4\n2,3\n", {.model = "solkar"},
                 "d.csv: no time unit: give --time-unit s|min|h|d or a line \"# time-unit = h\""},
        BadInput{"TimeUnitTheProgramsLack", "# time-unit = weeks\nt,c\n0,5\n1,4\n", {.model = "solkar"},
                 "d.csv:1: \"weeks\" is not a time unit of the programs (s, min, h, d)"},
        BadInput{"SettingTwice", "# s0 = 5\n# S0 = 6\nt,c\n0,5\n", SOLKAR_MIN,
                 "d.csv:2: s0 is set twice, differently (line 1 and here)"},
        BadInput{"UnknownColumn", "t,c\n0,5\n1,4\n2,3\n", {.model = "solkar", .columns = "t,conc", .time_unit = "h"},
                 "--columns: no column \"conc\" in the header (t, c)"},
        BadInput{"ColumnBeyond", "0,5\n1,4\n2,3\n", {.model = "solkar", .columns = "1,3", .time_unit = "h"},
                 "--columns: no column 3: the file has 2 columns"},
        BadInput{"OneColumn", "c\n5\n4\n", SOLKAR_MIN,
                 "d.csv:1: one column only: a curve needs a time and a concentration column"},
        BadInput{"SecondConcentrationTheModelLacks", "t,c\n0,5\n1,4\n", {.model = "solkar", .x0 = 3, .time_unit = "h"},
                 "--x0: solkar has no X0 (it has no second concentration)"},
        BadInput{"UnknownModel", "t,c\n0,5\n1,4\n", {.model = "nosuchlaw", .time_unit = "h"},
                 "--model: no model \"nosuchlaw\" (varso, brelkan, querval, fadriel, pivraxen, solkar, inactivation, "
                 "product-inhibition)"},
        // What spreadsheets and plate readers write.
        BadInput{"ExtraCellOfADecimalComma", "time,conc\n0,5\n0,5,96,68\n1,90\n", SOLKAR_MIN,
                 "d.csv:3:3: 4 cells where the header (line 1) has 2: \"0,5,96,68\"; decimal commas? they are not "
                 "read: export the sheet with decimal points, or with ';' between the cells and read it with "
                 "--decimal-comma"},
        BadInput{"ExtraCellWithoutAName", "time;conc\n0;5\n1;4;x\n2;3\n", SOLKAR_MIN,
                 "d.csv:3:3: 3 cells where the header (line 1) has 2: \"1;4;x\": name every column in the header, or "
                 "remove the extra cells"},
        BadInput{"DecimalComma", "time;conc\n0;5\n1;4,5\n2;4\n", SOLKAR_MIN,
                 "d.csv:3:2: not a number: \"4,5\"; decimal commas are not read: export the sheet with decimal "
                 "points (a number format or language that writes 0.5), or read it with --decimal-comma, its cells "
                 "separated by ';' or tabs"},
        BadInput{"UnitsRow", "time,conc\nmin,umol/L\n0,5\n1,4\n", SOLKAR_MIN,
                 "d.csv:2:1: not a number: \"min\"; a row of units under the header? make it a comment line, "
                 "beginning with #"},
        BadInput{"ClockAndPlainTimes", "time,conc\n0:00:00,5\n0:01:00,4\n2.5,3\n", SOLKAR_MIN,
                 "d.csv:4:1: the time \"2.5\" is not a clock time like \"0:00:00\" on line 2: write every time the "
                 "same way"},
        BadInput{"RisingAbsorbance", "time,A410\n0,0.05\n1,0.2\n2,0.4\n3,0.6\n4,0.9\n", SOLKAR_MIN,
                 "d.csv: the values of column \"A410\" rise from 0.2 to 0.9 (lines 3 to 6): product formation or "
                 "absorbance? this law fits substrate remaining: give --observe product for a product curve"},
        BadInput{"AboveS0", "# s0 = 5\ntime,conc\n1,50\n2,45\n3,40\n", SOLKAR_MIN,
                 "d.csv:3:2: concentration 50 is above S0 = 5 (from line 1 (# s0 = 5)): S0 and the data in different "
                 "units, or not substrate remaining? check S0 and the column"},
        BadInput{"ProductWithoutS0", "time,P\n0,0.1\n1,0.2\n2,0.3\n", {.model = "solkar", .time_unit = "min", .observe = "product"},
                 "d.csv: --observe product needs S0, the substrate at the start: give --s0 or a line \"# s0 = V\""},
        BadInput{"ProductBeyondS0", "# s0 = 1\ntime,P\n0,0.1\n1,0.6\n2,1.3\n", {.model = "solkar", .time_unit = "min", .observe = "product"},
                 "d.csv:5:2: product 1.3 (formed 1.2 since time 0) is more than S0 = 1: S0 too small, or the product "
                 "in another unit than S0?"}),
    [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

TEST(CsvInput, BinaryAndMissingFilesAreRefused) {
  ScratchDir dir;
  dir.write("p.csv", std::string("\x89PNG\r\n\x1a\n\0\0IHDR", 14));
  auto message = [&](const std::string& path) {
    try {
      load_curves(path, SOLKAR_MIN);
    } catch (const InputError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  // dir.file puts the folder before the whole expected message, which begins with the file's name.
  EXPECT_EQ(message(dir.file("p.csv")), dir.file("p.csv:3: not a text file (a NUL byte)"));
  EXPECT_EQ(message(dir.file("none.csv")), dir.file("none.csv: cannot open: No such file or directory"));
  EXPECT_EQ(message(dir.path()), dir.path() + ": is a directory, not a file");
}

// A file opened first (as a batch opens it, to learn its size) reads as it does by name,
// with the same refusals; only a regular file has a size.
TEST(CsvInput, OpenedFilesTellTheirSizeAndReadAsByName) {
  // load_curves takes either a path or an InputFile opened beforehand; both must give the same
  // curve and the same messages.
  ScratchDir dir;
  const std::string curve = "time,S\n1,2\n2,1.5\n3,1.2\n";
  dir.write("c.csv", "# s0 = 2.5\n" + curve);
  dir.write("p.csv", std::string("1,2\n\0", 5));
  // Nothing ever writes to this FIFO. An ordinary blocking open for reading would wait for a
  // writer and hang the test, so InputFile must open it without waiting.
  mkfifo(dir.file("fifo").c_str(), 0644);
  // 11 is the length of "# s0 = 2.5" with its line end.
  EXPECT_EQ(InputFile(dir.file("c.csv")).size(), 11 + curve.size());
  for (const char* name : {"fifo", "none.csv", ""}) EXPECT_EQ(InputFile(dir.file(name)).size(), 0u) << name;
  InputFile opened(dir.file("c.csv"));
  const std::vector<LoadedCurve> curves = load_curves(opened, SOLKAR_MIN);
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_EQ(curves[0].curve.c, load_curves(dir.file("c.csv"), SOLKAR_MIN)[0].curve.c);
  auto message = [&](const std::string& path) {
    try {
      // Opening a missing file does not throw: its size is 0, as checked above, and the refusal
      // comes from load_curves.
      InputFile file(path);
      load_curves(file, SOLKAR_MIN);
    } catch (const InputError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message(dir.file("p.csv")), dir.file("p.csv:2: not a text file (a NUL byte)"));
  EXPECT_EQ(message(dir.file("none.csv")), dir.file("none.csv: cannot open: No such file or directory"));
  EXPECT_EQ(message(dir.path()), dir.path() + ": is a directory, not a file");
  // With no writer, a FIFO opened without waiting is at its end at once, so it reads as an empty
  // file.
  EXPECT_EQ(message(dir.file("fifo")), dir.file("fifo: empty file: no rows of numbers"));
}

// A SOLKAR data file: fields of 15 columns after the leading blank.
std::string solkin(const std::string& letters, double s0, const std::vector<double>& guesses,
                   const std::vector<std::pair<std::string, std::string>>& rows) {
  // Pads on the left to 15 columns. The value must not be longer than that: the unsigned
  // subtraction would wrap round and the string constructor throw.
  auto field = [](const std::string& v) { return std::string(15 - v.size(), ' ') + v; };
  std::string count = std::to_string(rows.size());
  // Three rows with the letters BS give "     3    2    2BS". For SOLKAR the weighting letter
  // comes first and the time unit second.
  std::string text = " " + std::string(5 - count.size(), ' ') + count + "    2    2" + letters + "\r\n";
  text += " " + field(std::to_string(s0)) + "\r\n";
  // One guess to a record, in the order KS, Umax; a negative guess stands for a fixed parameter.
  for (double g : guesses) text += " " + field(std::to_string(g)) + "\r\n";
  for (const auto& [t, c] : rows) text += " " + field(t) + field(c) + "\r\n";
  return text;
}

// No options are given, so the model, the weighting, the unit and the start values must all come
// from the data file.
TEST(DataFileInput, TheExampleWithItsSettings) {
  ScratchDir dir;
  dir.write("VARSIN.DAT", test::source_file("examples/varso/VARSIN.DAT"));
  const LoadedCurve c = load_curves(dir.file("VARSIN.DAT"), {}).at(0);
  EXPECT_EQ(c.model->name, "varso");
  EXPECT_EQ(c.curve.s0, 100);
  EXPECT_EQ(c.curve.second, 10);
  EXPECT_EQ(c.s0_source, "the data file (record 2)");
  EXPECT_EQ(c.start, (std::vector<double>{4, 0.6, 0.25}));
  EXPECT_EQ(c.fixed, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(c.weighting, analysis::Weighting::none);
  EXPECT_EQ(c.time_unit, TimeUnit::h);
  EXPECT_EQ(c.curve.t.size(), 12u);
  EXPECT_EQ(c.curve.t[0], 0.5);
  EXPECT_EQ(c.lines[0], 7);

  // Another model on the same data: the file's guesses belong to VARSO's parameters only.
  const LoadedCurve b = load_curves(dir.file("VARSIN.DAT"), {.model = "brelkan"}).at(0);
  EXPECT_EQ(b.model->name, "brelkan");
  EXPECT_TRUE(b.start.empty());
  // X0 is part of the data, not of VARSO's parameters, so it stays when another model is chosen.
  EXPECT_EQ(b.curve.second, 10);
}

TEST(DataFileInput, TimeZeroAtS0IsNoObservationAndNegativeGuessesAreFixed) {
  ScratchDir dir;
  // B asks for bisquare weighting and S for seconds. The first row repeats S0 at time 0, and the
  // guess -25 fixes KS at 25.
  dir.write("SOLKIN.DAT", solkin("BS", 100, {-25, 4}, {{"0.0", "100.0"}, {"60.", "90."}, {"120.", "81."}}));
  LoadedCurve c = load_curves(dir.file("SOLKIN.DAT"), {}).at(0);
  EXPECT_EQ(c.curve.c, (std::vector<double>{90, 81}));
  // Seconds become hours by a float factor, as minutes do for a CSV, hence the cast in an exact
  // comparison.
  EXPECT_EQ(c.curve.t[0], 60 * static_cast<double>(1.0f / 3600.0f));
  EXPECT_EQ(c.times.size(), 3u);  // import and export keep the row
  EXPECT_EQ(c.weighting, analysis::Weighting::bisquare);
  EXPECT_EQ(c.start, (std::vector<double>{25, 4}));
  EXPECT_EQ(c.fixed, (std::vector<bool>{true, false}));
  // Against S0 = 101 the value 100 at time 0 becomes an observation. Naming KS as 30 also frees
  // it, since the new value has no minus sign, while Umax keeps the file's 4.
  c = load_curves(dir.file("SOLKIN.DAT"), {.s0 = 101, .start = "ks=30"}).at(0);
  EXPECT_EQ(c.curve.c, (std::vector<double>{100, 90, 81}));  // differs from S0: a real residual
  EXPECT_EQ(c.start, (std::vector<double>{30, 4}));
  EXPECT_EQ(c.fixed, (std::vector<bool>{false, false}));
}

TEST(DataFileInput, BadFilesNameTheRecordAndColumn) {
  ScratchDir dir;
  // Writes the text, loads it and returns the message without the scratch folder; the + 1 drops
  // the slash after it.
  auto message = [&](const std::string& text, const InputOptions& o = {}) {
    dir.write("SOLKIN.DAT", text);
    try {
      load_curves(dir.file("SOLKIN.DAT"), o);
    } catch (const InputError& e) {
      const std::string what = e.what();
      return what.rfind(dir.path(), 0) == 0 ? what.substr(dir.path().size() + 1) : what;
    }
    return std::string("no error");
  };
  EXPECT_EQ(message(solkin("NH", 100, {25, 4}, {{"1", "90"}, {"2", "8x"}, {"3", "70"}})),
            "SOLKIN.DAT:6:17: unreadable field, columns 17-31 (a real number was expected)");
  EXPECT_EQ(message(solkin("NH", 100, {25, 4}, {{"1.", "90."}, {"2.", "-1."}, {"3.", "70."}})),
            "SOLKIN.DAT:6:17: negative concentration -1");
  // A wrong time is placed at column 2, where the time field starts, and the message also names
  // the line of the time it is compared with.
  EXPECT_EQ(message(solkin("NH", 100, {25, 4}, {{"1.", "90."}, {"3.", "80."}, {"2.", "70."}})),
            "SOLKIN.DAT:7:2: time 2 does not come after 3 (line 6): times must increase");
  EXPECT_EQ(message(solkin("NH", 100, {25, 4}, {})), "SOLKIN.DAT:1:2: no numbers: the file holds no observations");
  EXPECT_EQ(message(solkin("NH", 100, {25, 4}, {{"1.", "90."}})),
            "SOLKIN.DAT:5: 1 observation for the 2 free parameters of solkar: at least 3 are needed");
  EXPECT_EQ(message(""), "SOLKIN.DAT:1: end of file at record 1 (the settings record was expected)");
  // The count alone is enough to refuse the file: the text ends after the first record.
  EXPECT_EQ(message("   150    2    2NH\r\n"), "SOLKIN.DAT:1:2: 150 observations are more than the table holds (100)");
  // The time unit is SOLKAR's second letter, in column 18; in VARSO's files it is in column 17.
  EXPECT_EQ(message(solkin("NX", 100, {25, 4}, {{"1.", "90."}, {"2.", "80."}, {"3.", "70."}})),
            "SOLKIN.DAT:1:18: the time-unit letter \"X\" is none of S, M, H, D");
  EXPECT_EQ(message(solkin("NH", 100, {25, 4}, {{"1.", "90."}}), {.columns = "1,2"}),
            "--columns: applies to a CSV, not to a data file");
}

}  // namespace
}  // namespace kin::cli

namespace kin::cli {
namespace {

// Seeded mutations of a good CSV and a good data file: every one is read as a curve that
// keeps the rules (finite, times increasing, concentrations not negative) or refused with
// an InputError; nothing else escapes, nothing crashes.
TEST(InputRobustness, MutatedFilesAreReadOrRefused) {
  ScratchDir dir;
  // Thousands of small rewrites: in memory where the machine has it, not on a disk.
  struct Folder {
    std::string path;
    // True only for a folder made here. The ScratchDir's own path must be left for ScratchDir to
    // remove.
    bool own = false;
    ~Folder() {
      // Runs on every way out of the test, including the early return of a failed ASSERT.
      if (own) std::filesystem::remove_all(path);
    }
  } folder{dir.path()};
  // An array and not a pointer to a literal, because mkdtemp writes the folder's name over the X
  // characters.
  char shm[] = "/dev/shm/kin-input-XXXXXX";
  // mkdtemp returns null where /dev/shm is absent or cannot be written; the files then go into the
  // scratch folder.
  if (::mkdtemp(shm)) {
    folder.path = shm;
    folder.own = true;
  }
  auto file = [&](const std::string& name) { return folder.path + "/" + name; };
  const std::string csv = "# s0 = 100\n# Time-Unit = min\ntime,a,b\n0,100,99\n1.5,90,91\n3,80,82.5\n4.5,71,70\n6,64,63\n";
  const std::string dat = test::source_file("examples/solkar/SOLKIN.DAT");
  // A char array without a terminator, so sizeof is the number of pieces. The NUL at the end is
  // itself one of them. The others are separators, signs and digits, which change the structure of
  // a file more often than random bytes would.
  const char pieces[] = {',', '#', '\n', '\r', '-', 'e', '.', '0', '9', ' ', '=', '"', '\t', ';', 'n', '\0'};
  unsigned state = 12345;
  auto next = [&state](unsigned n) {
    // A linear congruential generator with a fixed start, so each run makes the same files and a
    // failure can be repeated. Unsigned overflow is defined and wanted here. The low 8 bits are
    // shifted out because they repeat after a short period.
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  int read = 0, refused = 0;
  for (int k = 0; k < 3000; ++k) {
    const bool is_csv = k % 2 == 0;
    std::string text = is_csv ? csv : dat;
    // One to four changes to a file. count is drawn once, before the loop, and not again on each
    // pass.
    for (unsigned m = 0, count = 1 + next(4); m < count; ++m) {
      // The size must not be 0, as next divides by it. Four changes remove at most 12 characters,
      // far fewer than either text has.
      const size_t at = next(static_cast<unsigned>(text.size()));
      switch (next(3)) {
        case 0: text[at] = pieces[next(sizeof pieces)]; break;
        case 1: text.insert(at, 1, pieces[next(sizeof pieces)]); break;
        // Erasing past the end is harmless: std::string stops at its last character.
        default: text.erase(at, 1 + next(3)); break;
      }
    }
    const std::string name = is_csv ? "m.csv" : "SOLKIN.DAT";
    {
      // The inner block closes the stream, and so flushes it, before load_curves opens the file.
      // Binary mode keeps the mutated line ends as they are.
      std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
      out << text;
    }
    InputOptions o;
    if (is_csv) {
      o.model = "solkar";
      // Every second CSV asks for both value columns and can give two curves; the others leave the
      // choice of columns to the loader.
      o.columns = k % 4 == 0 ? "1,2,3" : "";
    }
    // Only InputError is caught. Any other exception leaves the test body and fails the test.
    try {
      for (const LoadedCurve& c : load_curves(file(name), o)) {
        // Counts curves, not files, so a CSV read with two value columns adds 2.
        ++read;
        ASSERT_TRUE(std::isfinite(c.curve.s0) && c.curve.s0 > 0) << text;
        for (size_t i = 0; i < c.curve.t.size(); ++i) {
          ASSERT_TRUE(std::isfinite(c.curve.t[i]) && std::isfinite(c.curve.c[i]) && c.curve.c[i] >= 0) << text;
          // Strictly increasing: two equal times fail as well.
          ASSERT_TRUE(i == 0 || c.curve.t[i] > c.curve.t[i - 1]) << text;
        }
      }
    } catch (const InputError& e) {
      ++refused;
      // The pieces contain no letter a, so "nan" in a message would point to a computed value
      // being printed, not to the file's text.
      ASSERT_EQ(std::string(e.what()).find("nan"), std::string::npos) << e.what();
    }
  }
  // Guards against an empty pass: a loader that refused everything, or accepted everything, would
  // satisfy the checks in the loop.
  EXPECT_GT(read, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace kin::cli
