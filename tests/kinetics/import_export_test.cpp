// `kinetics import` and `kinetics export`: the programs' data files to CSV and back,
// byte for byte; a spreadsheet's curve imported and fitted by the program itself; every
// refusal with its message, and nothing written when refused.

#include <gtest/gtest.h>

#include <sstream>

#include "support/command_run.hpp"
#include "support/program_run.hpp"
#include "support/programs.hpp"

namespace kin::test {
namespace {

// GoogleTest runs each TEST_P of this fixture once per Program from all_programs(), so a program
// added to that list is covered without a change here.
class EveryProgram : public testing::TestWithParam<Program> {};

// The import gets neither --model nor any setting, and no --out. The exported CSV's own comment
// lines must therefore carry the model, S0, start values, unit and weighting, or the bytes
// compared at the end would differ.
TEST_P(EveryProgram, ExportThenImportGivesTheExampleBack) {
  const Program& p = GetParam();
  ScratchDir dir;
  dir.write("example.dat", p.example);
  CommandResult out = run_command("kinetics", {"export", "--model", p.name, "example.dat"}, dir.path());
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.err, "");
  dir.write("curve.csv", out.out);
  CommandResult in = run_command("kinetics", {"import", "curve.csv"}, dir.path());
  ASSERT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(in.err, "");  // nothing is rounded on the way back
  EXPECT_EQ(dir.read(p.data_file), p.example);
}

TEST_P(EveryProgram, ALowerCaseWeightingLetterExportsAsTheProgramReadsIt) {
  // The programs take `y` (SOLKAR `b`) as bisquare weighting, and so does fit: the CSV
  // says so too, or fitting it would not be fitting the file.
  const Program& p = GetParam();
  // A copy, because the parameter is const and shared with the other tests.
  std::string example = p.example;
  const bool swapped = p.variant->file.letters_swapped;
  // The first record holds three counts in 16 columns and then two letters, at indexes 16 and 17.
  // Weighting is normally the second letter; where letters_swapped is set it comes first, as in
  // SOLKAR's "NM", with N for the weighting and M for minutes.
  example[swapped ? 16 : 17] = p.variant->file.weight_letter_is_b ? 'b' : 'y';
  ScratchDir dir;
  dir.write("example.dat", example);
  CommandResult out = run_command("kinetics", {"export", "--model", p.name, "example.dat"}, dir.path());
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_NE(out.out.find("# weighting = bisquare\n"), std::string::npos) << out.out;
}

// The example's observations as a spreadsheet gives them: times in minutes, S0 in a
// first row at time 0, the settings on the command line.
std::string spreadsheet_of(const std::string& exported) {
  // Reads the exported text line by line and keeps only S0 and the observation rows. The comment
  // lines are dropped, so whoever imports the result must supply the other settings on the command
  // line.
  std::istringstream lines(exported);
  std::string line, csv = "Time (min),Substrate\n";
  while (std::getline(lines, line)) {
    // "# s0 = " is 7 characters long, so substr(7) is the bare value: "# s0 = 100" becomes the row
    // "0,100". The same line is then skipped below as a comment.
    if (line.rfind("# s0 = ", 0) == 0) csv += "0," + line.substr(7) + "\n";
    // A leading 't' marks the exported header, whose first column name begins with "time"; the
    // header written above replaces it.
    if (line.empty() || line[0] == '#' || line[0] == 't') continue;
    size_t comma = line.find(',');
    // The exported times are taken as hours: "0.5,90" becomes "30.000000,90". Only the first cell
    // is converted; substr(comma) copies the rest with its comma, so the concentrations keep their
    // digits.
    csv += std::to_string(std::stod(line.substr(0, comma)) * 60) + line.substr(comma) + "\n";
  }
  return csv;
}

// Gathers what spreadsheet_of leaves out and import still needs, as option and value pairs: "# x0
// = 10" gives "--x0", "10". S0 is absent because the row at time 0 carries it, and the time unit
// because the caller passes its own.
std::vector<std::string> settings_of(const std::string& exported) {
  std::istringstream lines(exported);
  std::string line;
  std::vector<std::string> args;
  while (std::getline(lines, line)) {
    for (const char* key : {"x0", "ci", "start"})
      if (line.rfind(std::string("# ") + key + " = ", 0) == 0) {
        args.push_back(std::string("--") + key);
        // The 5 counts the "# " before the key and the " = " after it; for x0 the value begins at
        // index 7.
        args.push_back(line.substr(std::string(key).size() + 5));
      }
  }
  return args;
}

// Checks the written data file by having the program itself read and fit it, in minutes although
// the example was exported in hours.
TEST_P(EveryProgram, AnImportedSpreadsheetIsFittedByTheProgram) {
  const Program& p = GetParam();
  ScratchDir dir;
  dir.write("example.dat", p.example);
  const std::string exported = run_command("kinetics", {"export", "--model", p.name, "example.dat"}, dir.path()).out;
  dir.write("plate.csv", spreadsheet_of(exported));
  std::vector<std::string> args{"import", "plate.csv", "--model", p.name, "--time-unit", "min"};
  for (const std::string& a : settings_of(exported)) args.push_back(a);
  CommandResult in = run_command("kinetics", args, dir.path());
  ASSERT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(in.out.substr(0, p.data_file.size() + 2), p.data_file + ": ");

  std::string keys = "\n99\n";
  for (int i = 0; i < 50; ++i) keys += "0\n";
  ProgramResult run = run_program(p.name, dir, keys);
  // On failure only the last 2000 characters of the screen are shown; the guard keeps the
  // subtraction from wrapping round on a shorter one.
  EXPECT_EQ(run.status, 0) << run.screen.substr(run.screen.size() > 2000 ? run.screen.size() - 2000 : 0);
  EXPECT_TRUE(dir.exists(p.report_file));
  // The report's unit label shows that the minutes given to import reached the program through the
  // data file.
  EXPECT_NE(dir.read(p.report_file).find("(MINs )"), std::string::npos);
}

// The lambda makes the program's name the end of the test's name. GoogleTest needs these names to
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Examples, EveryProgram, testing::ValuesIn(all_programs()),
                         [](const testing::TestParamInfo<Program>& info) { return info.param.name; });

// Five rows, of which the one at time 0 gives S0 and the other four are the observations. Each
// observation has five significant digits, one more than the data file keeps.
const std::string kCurve =
    "# time-unit = min\n"
    "t,S\n"
    "0,999.91\n"
    "30,949.59\n"
    "60,890.38\n"
    "90,818.35\n"
    "120,758.16\n";

TEST(Import, RoundingIsNamedAndStrictRefusesIt) {
  ScratchDir dir;
  dir.write("k.csv", kCurve);
  const std::vector<std::string> args{"import", "k.csv", "--model", "pivraxen", "--start", "KM=50,KI=500,VM=100"};
  CommandResult warned = run_command("kinetics", args, dir.path());
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.err,
            "kinetics import: warning: 4 values are stored with fewer digits than the CSV gives (the data file keeps "
            "4 significant digits of an observation, 6 of a setting); the largest relative change is 6.1e-05 (the "
            "concentration on line 6: 818.35 stored as 818.4)\n");
  EXPECT_EQ(warned.out, "PIVRIN.DAT: 4 observations for PIVRAXEN, times in min\n");
  EXPECT_NE(dir.read("PIVRIN.DAT").find("     999.910    \r\n"), std::string::npos);  // S0 keeps six digits

  std::vector<std::string> strict = args;
  // --force is given as well, so an existing data file would not by itself stop the import: the
  // refusal must come from --strict.
  strict.insert(strict.end(), {"--strict", "--force"});
  dir.write("PIVRIN.DAT", "the user's file\n");
  CommandResult refused = run_command("kinetics", strict, dir.path());
  EXPECT_EQ(refused.status, 2);
  // The refusal repeats the warning's text. 26 is the length of "kinetics import: warning: ", and
  // taking size - 27 characters from there leaves out the final line end.
  EXPECT_EQ(refused.err, "kinetics: k.csv: refused (--strict): " + warned.err.substr(26, warned.err.size() - 27) +
                             "; nothing was written\n");
  EXPECT_EQ(dir.read("PIVRIN.DAT"), "the user's file\n");
}

TEST(Import, StartValuesFromTheDataWhereTheyDetermineEveryParameter) {
  ScratchDir dir;
  dir.write("SOLKIN.DAT", program_named("solkar").example);
  std::string csv = run_command("kinetics", {"export", "SOLKIN.DAT"}, dir.path()).out;
  // Removes the whole "# start = " line with its line end, so that import has to find the start
  // values from the observations.
  csv.erase(csv.find("# start = "), csv.find('\n', csv.find("# start = ")) + 1 - csv.find("# start = "));
  dir.write("s.csv", csv);
  CommandResult in = run_command("kinetics", {"import", "s.csv", "--out", "NEW.DAT"}, dir.path());
  ASSERT_EQ(in.status, 0) << in.err;
  // The optimum of the example's curve (KS 33.35, Umax 5.20), at the six digits the file
  // keeps: no warning about rounding values the user never gave.
  const std::string said = "kinetics import: start values from the least-squares optimum of these data: KS=";
  ASSERT_EQ(in.err.substr(0, said.size()), said);
  const std::string ks = in.err.substr(said.size(), in.err.find(',') - said.size());
  // "Umax=" is 5 characters; the 6 in the length counts those and the message's final line end.
  const std::string umax = in.err.substr(in.err.find("Umax=") + 5, in.err.size() - in.err.find("Umax=") - 6);
  EXPECT_EQ(ks.substr(0, 5), "33.35");
  EXPECT_EQ(umax.substr(0, 4), "5.20");
  // The value stands in a 15-column field with four blanks after it, behind the record's leading
  // blank. A value of 7 characters thus has 15 - 7 - 4 = 4 blanks of padding before it.
  EXPECT_NE(dir.read("NEW.DAT").find(" " + std::string(15 - ks.size() - 4, ' ') + ks + "    \r\n"), std::string::npos);
}

TEST(Import, ReplacesAFileOnlyWithForce) {
  ScratchDir dir;
  dir.write("k.csv", kCurve);
  dir.write("SOLKIN.DAT", "the user's file\n");
  const std::vector<std::string> args{"import", "k.csv", "--model", "solkar", "--start", "KS=100,Umax=150"};
  CommandResult refused = run_command("kinetics", args, dir.path());
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "kinetics: SOLKIN.DAT: exists already: give --force to replace it (nothing was written)\n");
  EXPECT_EQ(dir.read("SOLKIN.DAT"), "the user's file\n");
  std::vector<std::string> forced = args;
  forced.push_back("--force");
  EXPECT_EQ(run_command("kinetics", forced, dir.path()).status, 0);
  // The first record is 18 characters and CR LF. It counts 4 observations, not 5, since the row at
  // time 0 became S0.
  EXPECT_EQ(dir.read("SOLKIN.DAT").substr(0, 20), "     4    2    2NM\r\n");
}

struct Refusal {
  const char* name;
  std::string csv;
  std::vector<std::string> args;
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Refusal's namespace;
// otherwise a failure would print the parameter as raw bytes.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

// Times run from 1 to n and values fall evenly from 100: rows(5) gives 100, 80, 60, 40, 20. With
// no row at time 0, S0 must come from an option.
std::string rows(int n) {
  std::string s = "t,S\n";
  for (int i = 0; i < n; ++i) s += std::to_string(i + 1) + "," + std::to_string(100.0 * (n - i) / n) + "\n";
  return s;
}

class ImportRefusal : public testing::TestWithParam<Refusal> {};

// Import names its output after the model, so the folder is searched for every program's data
// file, not just the one asked for.
TEST_P(ImportRefusal, SaysWhyAndWritesNothing) {
  const Refusal& r = GetParam();
  ScratchDir dir;
  dir.write("in.csv", r.csv);
  std::vector<std::string> args{"import", "in.csv"};
  args.insert(args.end(), r.args.begin(), r.args.end());
  CommandResult run = run_command("kinetics", args, dir.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, std::string("kinetics: ") + r.message + "\n");
  EXPECT_EQ(run.out, "");
  for (const Program& p : all_programs()) EXPECT_FALSE(dir.exists(p.data_file)) << p.data_file;
}

// A complete set of settings, so that a case using it can only be refused for its CSV.
const std::vector<std::string> kSolkar{"--model", "solkar", "--s0", "100", "--time-unit", "h", "--start", "KS=1,Umax=2"};

INSTANTIATE_TEST_SUITE_P(
    Table, ImportRefusal,
    testing::Values(
        Refusal{"MoreObservationsThanTheTable", rows(101), kSolkar,
                "in.csv: 101 observations are more than the programs' table holds (100)"},
        Refusal{"TimeUnitTheProgramsLack", rows(5), {"--model", "solkar", "--s0", "100", "--time-unit", "ms"},
                "--time-unit: \"ms\" is not a time unit of the programs (s, min, h, d)"},
        Refusal{"NoModel", rows(5), {"--s0", "100", "--time-unit", "h"},
                "in.csv: which program's data file? give --model (varso, brelkan, querval, fadriel, pivraxen, solkar)"},
        Refusal{"SeveralColumns", "t,a,b\n0,5,5\n1,4,4\n2,3,3\n3,2,2\n",
                {"--model", "solkar", "--time-unit", "h", "--columns", "1,2,3"},
                "--columns: a data file holds one curve: choose one concentration column (TIME,CONC), not 2"},
        Refusal{"NoStartValuesAndTheDataDetermineNone", "t,S\n0,100\n1,100\n2,100\n3,100\n",
                {"--model", "solkar", "--time-unit", "h"},
                "in.csv: no start values, and these data do not determine KS, Umax: give --start KS=V,Umax=V"},
        Refusal{"BadInputAsForFit", "t,S\n0,100\n1,abc\n", kSolkar, "in.csv:3:2: not a number: \"abc\""}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Covers refusals that depend on the output file, the model and the file's content, then a file
// with three variables taken through export, import and export again.
TEST(Export, RefusesWhatItCannotSayAndKeepsFiles) {
  ScratchDir dir;
  dir.write("VARSIN.DAT", source_file("examples/varso/VARSIN.DAT"));
  dir.write("out.csv", "the user's sheet\n");
  CommandResult kept = run_command("kinetics", {"export", "VARSIN.DAT", "--out", "out.csv"}, dir.path());
  EXPECT_EQ(kept.status, 2);
  EXPECT_EQ(kept.err, "kinetics: out.csv: exists already: give --force to replace it (nothing was written)\n");
  EXPECT_EQ(dir.read("out.csv"), "the user's sheet\n");
  EXPECT_EQ(run_command("kinetics", {"export", "VARSIN.DAT", "--out", "out.csv", "--force"}, dir.path()).status, 0);
  EXPECT_EQ(dir.read("out.csv"), run_command("kinetics", {"export", "VARSIN.DAT"}, dir.path()).out);

  CommandResult other = run_command("kinetics", {"export", "VARSIN.DAT", "--model", "solkar"}, dir.path());
  EXPECT_EQ(other.status, 2);
  EXPECT_EQ(other.err, "kinetics: VARSIN.DAT: is varso's data file, not solkar's\n");

  std::string odd = source_file("examples/varso/VARSIN.DAT");
  odd[16] = 'W';  // the time-unit letter
  dir.write("VARSIN.DAT", odd);
  CommandResult letter = run_command("kinetics", {"export", "VARSIN.DAT"}, dir.path());
  EXPECT_EQ(letter.status, 2);
  // Messages count columns from 1, so index 16 is reported as column 17.
  EXPECT_EQ(letter.err, "kinetics: VARSIN.DAT:1:17: the time-unit letter \"W\" is none of S, M, H, D\n");

  // A third value per observation: the programs neither show nor fit it, but export
  // writes it as var3 and import writes it back, so that nothing is lost on the way.
  auto f = [](const char* v) { return std::string(15 - std::string(v).size(), ' ') + v; };
  // Two 15-column fields to a record, and an observation runs on into the next record: the nine
  // values 1, 90, 7, 2, 80, 7.5, 3, 70, 7.25 fill four records and half of a fifth.
  const std::string three_vars = "     3    2    3NM\r\n" + (" " + f("100.") + "\r\n") + (" " + f("25.") + "\r\n") +
                                 (" " + f("4.") + "\r\n") + " " + f("1.") + f("90.") + "\r\n " + f("7.") + f("2.") +
                                 "\r\n " + f("80.") + f("7.5") + "\r\n " + f("3.") + f("70.") + "\r\n " + f("7.25") +
                                 "\r\n";
  dir.write("SOLKIN.DAT", three_vars);
  CommandResult three = run_command("kinetics", {"export", "SOLKIN.DAT", "--out", "three.csv"}, dir.path());
  EXPECT_EQ(three.status, 0);
  EXPECT_EQ(three.err, "");
  const std::string csv = dir.read("three.csv");
  EXPECT_EQ(csv.substr(csv.find("time_min")), "time_min,concentration,var3\n1,90,7\n2,80,7.5\n3,70,7.25\n");
  CommandResult back = run_command("kinetics", {"import", "three.csv", "--out", "BACK.DAT"}, dir.path());
  EXPECT_EQ(back.status, 0) << back.err;
  const std::string again = dir.read("BACK.DAT");
  CommandResult reexport = run_command("kinetics", {"export", "BACK.DAT", "--model", "solkar"}, dir.path());
  // Compared from the header on, because the comment lines above it name the source file, which
  // differs between the two exports.
  EXPECT_EQ(reexport.out.substr(reexport.out.find("time_min")), csv.substr(csv.find("time_min")));
  EXPECT_EQ(again.substr(0, again.find("\r\n")), "     3    2    3NM");  // three variables again

  dir.write("notes.txt", "hello\n");
  CommandResult unknown = run_command("kinetics", {"export", "notes.txt"}, dir.path());
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "kinetics: notes.txt: not one of the programs' data files: name its program with --model\n");
}

}  // namespace
}  // namespace kin::test
