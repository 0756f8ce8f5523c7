// Every input the command refuses: exit status 2, one message on standard error naming
// the file or the option, nothing on standard output, and no output file written or
// touched (an old result stays as it was, no temporary file is left beside it).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "kinetics/curve_fixtures.hpp"
#include "support/command_run.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

// One case of the table in refusals(). The test writes the files, runs the command and compares.
// args must start with the subcommand, because the output options are inserted right after its
// first element.
struct Refusal {
  const char* name;
  std::map<std::string, std::string> files;  // written into the folder first
  std::vector<std::string> args;             // after "kinetics"; output options are added
  // Compared for equality, so it needs the "kinetics: " prefix and the final newline, and a second
  // message or a warning fails the case.
  std::string message;                       // the whole of standard error
};

// Only the names directly in the folder, with no contents. The set makes two listings comparable,
// since directory_iterator gives entries in no fixed order.
std::set<std::string> folder_listing(const ScratchDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// In the cases with two files of different laws the order of args matters: the first file sets the
// law or the kind, and the message names the second. With "g.csv", "e.csv" it is e.csv that is
// refused.
std::vector<Refusal> refusals() {
  // Curves that name their own law, as a data file's name does.
  std::string growth = "# model = varso\n# x0 = 10\n" + kSmallCurve;
  std::string enzyme = "# model = solkar\n" + kSmallCurve;
  return {
      {"ShareNamesAParameterTheModelLacks",
       {{"a.csv", kSmallCurve}, {"b.csv", kSmallCurve}},
       {"fit", "--model", "solkar", "--share", "KS,KX", "a.csv", "b.csv"},
       "kinetics: --share: solkar has no parameter KX (its parameters: KS, Umax, or all)\n"},
      {"ShareWithAnEmptyName",
       {{"a.csv", kSmallCurve}, {"b.csv", kSmallCurve}},
       {"fit", "--model", "solkar", "--share", "KS,", "a.csv", "b.csv"},
       "kinetics: --share: an empty name in \"KS,\" (the parameters of solkar: KS, Umax, or all)\n"},
      {"CsvWithoutModel",
       {{"a.csv", kSmallCurve}},
       {"fit", "a.csv"},
       "kinetics: a.csv: the model is not known: name it with --model (kinetics models lists them)\n"},
      {"JointFitOfCurvesOfTwoLaws",
       {{"g.csv", growth}, {"e.csv", enzyme}},
       {"fit", "g.csv", "e.csv"},
       "kinetics: e.csv: is read as solkar, but g.csv as varso: a joint fit needs one model (name it with --model)\n"},
      {"CompareModelsOfTwoKinds",
       {{"a.csv", kSmallCurve}},
       {"compare", "--models", "solkar,varso", "a.csv"},
       "kinetics: --models: solkar is an enzyme law and varso a growth law: compare laws of one kind\n"},
      {"CompareCurvesOfTwoKinds",
       {{"g.csv", growth}, {"e.csv", enzyme}},
       {"compare", "g.csv", "e.csv"},
       "kinetics: e.csv: holds an enzyme curve (SOLKAR), but g.csv a growth curve (VARSO): compare curves of one "
       "kind\n"},
      {"CompareAGrowthCurveWithAnEnzymeLaw",
       {{"g.csv", growth}},
       {"compare", "--models", "solkar,pivraxen", "g.csv"},
       "kinetics: g.csv: holds a growth curve (VARSO); solkar is an enzyme law\n"},
      {"CompareANamedLawTheDataCannotFeed",
       {{"a.csv", kSmallCurve}},
       {"compare", "--models", "solkar,querval", "a.csv"},
       "kinetics: a.csv: querval needs CI: give --ci V (in a CSV also a line \"# ci = V\")\n"},
      {"JointFitOfTwoProgramsDataFiles",
       {{"VARSIN.DAT", source_file("examples/varso/VARSIN.DAT")},
        {"SOLKIN.DAT", source_file("examples/solkar/SOLKIN.DAT")}},
       {"fit", "VARSIN.DAT", "SOLKIN.DAT"},
       "kinetics: SOLKIN.DAT: is read as solkar, but VARSIN.DAT as varso: a joint fit needs one model (name it "
       "with --model)\n"},
      {"CompareAGrowthDataFileWithEnzymeLaws",
       {{"VARSIN.DAT", source_file("examples/varso/VARSIN.DAT")}},
       {"compare", "--models", "pivraxen", "VARSIN.DAT"},
       "kinetics: VARSIN.DAT: holds a growth curve (VARSO); pivraxen is an enzyme law\n"},
      {"CompareAnUnknownLaw",
       {{"a.csv", kSmallCurve}},
       {"compare", "--models", "solkar,michaelis", "a.csv"},
       "kinetics: --models: no model \"michaelis\" (kinetics models lists them)\n"},
  };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Refusal.
// Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class CommandRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(CommandRefusal, ExitsTwoWithItsMessageAndWritesNothing) {
  const Refusal& r = GetParam();
  ScratchDir dir;
  for (const auto& [name, text] : r.files) dir.write(name, text);
  dir.write("old.json", "the result of an earlier run\n");
  // Taken after the inputs and old.json are written, so that any difference later comes from the
  // command.
  std::set<std::string> before = folder_listing(dir);
  std::vector<std::string> args = r.args;
  // One output that exists and one that does not, to catch both an overwrite and a new file.
  // {"fit", "a.csv"} runs as fit --json old.json --report new.txt a.csv.
  args.insert(args.begin() + 1, {"--json", "old.json", "--report", "new.txt"});

  CommandResult run = run_command("kinetics", args, dir.path());

  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, r.message);
  EXPECT_EQ(run.out, "");
  // Equal sets mean that new.txt was not made, no temporary file stayed and no input was removed.
  // A changed content does not show here, hence the read of old.json below.
  EXPECT_EQ(folder_listing(dir), before);
  EXPECT_EQ(dir.read("old.json"), "the result of an earlier run\n");
}

// The name becomes the last part of the test's full name, so each must be unique and hold only
// letters, digits and underscores; GoogleTest rejects others.
INSTANTIATE_TEST_SUITE_P(Cases, CommandRefusal, ::testing::ValuesIn(refusals()),
                         [](const auto& info) { return std::string(info.param.name); });

// Usage errors are bad input too: status 2 with CLI11's message, never a fit.
TEST(CommandUsage, BadOptionValuesExitTwo) {
  ScratchDir dir;
  dir.write("a.csv", kSmallCurve);
  // Each pair is the whole argument list and a piece of text that standard error must contain, not
  // the full message. The empty list is the bare command.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"fit", "--model", "solkar", "--level", "1", "a.csv"}, "--level: must lie strictly between 0 and 1"},
      {{"fit", "--model", "solkar", "--level", "abc", "a.csv"}, "--level"},
      {{"fit", "--model", "solkar", "--weight", "huber", "a.csv"}, "--weight"},
      {{"fit", "--model", "solkar"}, "FILE is required"},
      {{"fit", "--model", "solkar", "--bogus", "a.csv"}, "--bogus"},
      {{}, "A subcommand is required"},
      {{"frobnicate"}, "Run with --help"},
  };
  for (const auto& [args, words] : cases) {
    CommandResult run = run_command("kinetics", args, dir.path());
    // The count of arguments tells some cases apart: 0 is the bare command, 1 the unknown
    // subcommand.
    EXPECT_EQ(run.status, 2) << args.size();
    EXPECT_NE(run.err.find(words), std::string::npos) << run.err;
  }
}

// Malformed input files: the message names the file, the line and the column.
TEST(CommandUsage, MalformedCsvNamesFileLineAndColumn) {
  ScratchDir dir;
  dir.write("bad.csv", "# time-unit = h\ntime,conc\n0,100\n1,90\n2,abc\n3,70\n4,60\n");
  CommandResult run = run_command("kinetics", {"fit", "--model", "solkar", "bad.csv"}, dir.path());
  EXPECT_EQ(run.status, 2);
  // rfind from position 0 matches only at the start, so the place must come first while the
  // wording after it is free.
  EXPECT_EQ(run.err.rfind("kinetics: bad.csv:5:2: ", 0), 0u) << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace kin::test
