// Names and file content made to hurt: line ends, quotes and spreadsheet formulas in file
// and column names, terminal escapes and endless cells quoted back in messages, a folder
// name that would become a setting. Each case is run as a user would run it.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "batch/batch_table.hpp"
#include "batch/summary_cells.hpp"
#include "kinetics/curve_fixtures.hpp"
#include "kinetics/kinetics_run.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The summary's records parsed back into cells, the header first.
std::vector<std::vector<std::string>> summary_cells(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  const cli::CsvRecords records = cli::csv_records(csv);
  EXPECT_FALSE(records.torn);
  for (const cli::CsvRecord& r : records.records) {
    std::vector<std::string> cells;
    EXPECT_TRUE(cli::parse_csv_record(r.text, cells)) << r.text;
    rows.push_back(cells);
  }
  return rows;
}

struct NameCase {
  const char* what;
  std::string name;         // a curve file's name
  std::string first_cell;   // the summary's file cell for it
};

// Batch, plots, shards and merge with a file of each hostile name beside a plain one.
TEST(HostileNames, SummaryIndexAndMergeTakeEveryName) {
  const std::vector<NameCase> cases = {
      {"a line end", "line\nend.csv", "line\nend.csv"},
      {"quotes and a comma", "say \"hi\", there.csv", "say \"hi\", there.csv"},
      {"a formula", "=HYPERLINK(1).csv", "'=HYPERLINK(1).csv"},
      {"a plus", "+1.csv", "'+1.csv"},
      {"a minus", "-2.csv", "'-2.csv"},
      {"an at sign", "@SUM(1).csv", "'@SUM(1).csv"},
      {"an apostrophe", "'quoted.csv", "''quoted.csv"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write(c.name, kSmallCurve);
    dir.write("plain.csv", kSmallCurve);
    const std::vector<std::string> inputs = {"--", c.name, "plain.csv"};
    const KineticsRun whole =
        run_kinetics(with({"batch", "--model", "solkar", "--plots", "pics", "--out", "all.csv"}, inputs), dir.path());
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string all = dir.read("all.csv");
    const auto rows = summary_cells(all);
    ASSERT_EQ(rows.size(), 3u) << all;
    EXPECT_TRUE(rows[1][0] == c.first_cell || rows[2][0] == c.first_cell) << all;
    const std::string index = dir.read("pics/index.html");
    EXPECT_EQ(std::count(index.begin(), index.end(), '\n') > 0 && index.find("plain.csv") != std::string::npos, true);
    EXPECT_EQ(index.find("'" + c.name), std::string::npos) << "the index shows the name itself";

    for (const char* k : {"1", "2"})
      ASSERT_EQ(run_kinetics(with({"batch", "--model", "solkar", "--shard", std::string(k) + "/2", "--out",
                                   std::string("part") + k + ".csv"},
                                  inputs),
                             dir.path())
                    .status,
                0);
    const KineticsRun merged = run_kinetics({"merge", "part2.csv", "part1.csv"}, dir.path());
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.out, all) << "merge gives the unsliced summary back";
  }
}

// A file cell of its own name (not under a folder) is marked where it begins a formula.
TEST(HostileNames, AFormulaIsWrittenAsText) {
  ScratchDir dir;
  dir.write("=1+1.csv", kSmallCurve);
  dir.write("-x.csv", "# time-unit = h\ntime,=cmd|' /C calc'!A0\n0,100\n1,90.5\n2,81.9\n3,74.1\n4,67\n5,60.7\n");
  const KineticsRun r =
      run_kinetics({"batch", "--model", "solkar", "--columns", "1,2", "--", "=1+1.csv", "-x.csv"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = summary_cells(r.out);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][0], "'-x.csv");
  EXPECT_EQ(rows[2][0], "'=1+1.csv");
  EXPECT_EQ(rows[1][5].front() != '\'', true) << "numbers stay numbers";
  for (const auto& row : rows)
    for (const std::string& cell : row)
      EXPECT_TRUE(cell.empty() || std::string("=+-@").find(cell.front()) == std::string::npos ||
                  cell.find_first_not_of("0123456789.e+-") == std::string::npos)
          << cell;
}

// What a file holds comes back in a message escaped and short.
TEST(HostileNames, FileContentInMessagesIsShortAndEscaped) {
  struct Case {
    const char* what;
    std::string csv;
    std::vector<std::string> args;
  };
  const std::string cell(1 << 20, 'x');
  const std::vector<Case> cases = {
      {"a terminal escape in a header", "# time-unit = h\ntime,\x1b]0;owned\x07\n0,100\n1,\x1b[2J\n",
       {"--model", "solkar"}},
      {"a cell of a megabyte", "# time-unit = h\ntime,c\n0,100\n1," + cell + "\n", {"--model", "solkar"}},
      {"a header of a megabyte", "# time-unit = h\ntime," + cell + "\n0,100\n1,90\n",
       {"--model", "solkar", "--columns", "time,nothere"}},
      {"a model name with escapes", "# model = \x1b[31mred\n# time-unit = h\n0,100\n1,90\n2,80\n", {}},
      {"a start value with a line end", "# time-unit = h\n# start = KS=\r1\n0,100\n1,90\n2,80\n",
       {"--model", "solkar"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("a.csv", c.csv);
    const KineticsRun r = run_kinetics(with(with({"fit"}, c.args), {"a.csv"}), dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_LT(r.err.size(), 800u) << r.err.substr(0, 800);
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find_first_of(std::string("\x1b\x07\r", 3)), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  }
}

// export keeps the source's name on its comment line: import reads no setting from it.
TEST(HostileNames, ExportKeepsTheSourceNameOnItsCommentLine) {
  ScratchDir dir;
  const std::string folder = "x\n# s0 = 5\n# time-unit = d";
  mkdir(dir.file(folder).c_str(), 0755);
  dir.write(folder + "/SOLKIN.DAT", source_file("examples/solkar/SOLKIN.DAT"));
  const KineticsRun r = run_kinetics({"export", folder + "/SOLKIN.DAT"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("\n# s0 = 5\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.rfind("# exported by kinetics from x\\n# s0 = 5\\n# time-unit = d/SOLKIN.DAT;", 0), 0u) << r.out;
  dir.write("back.csv", r.out);
  const KineticsRun fit = run_kinetics({"fit", "back.csv"}, dir.path());
  EXPECT_NE(fit.status, 2) << fit.err;
  EXPECT_EQ(fit.out.find("S0 = 5 "), std::string::npos) << fit.out;
}

}  // namespace
}  // namespace kin::test

namespace kin::test {
namespace {

// One file under several names is taken once, by its identity, and the run says so.
TEST(HostileNames, OneFileUnderSeveralNamesIsTakenOnce) {
  ScratchDir dir;
  mkdir(dir.file("curves").c_str(), 0755);
  dir.write("curves/a.csv", kSmallCurve);
  dir.write("curves/b.csv", kSmallCurve);
  symlink("a.csv", dir.file("curves/link.csv").c_str());
  const KineticsRun once = run_kinetics({"batch", "--model", "solkar", "curves"}, dir.path());
  const KineticsRun thrice =
      run_kinetics({"batch", "--model", "solkar", "curves", "./curves", dir.path() + "/curves"}, dir.path());
  ASSERT_EQ(thrice.status, 0) << thrice.err;
  EXPECT_EQ(summary_cells(thrice.out).size(), 3u) << thrice.out;  // the header, a.csv, b.csv
  EXPECT_NE(thrice.err.find("(the same file): taken once"), std::string::npos) << thrice.err;
  EXPECT_EQ(summary_cells(once.out).size(), 3u) << "the link is a.csv again: " << once.out;

  const KineticsRun fit_once = run_kinetics({"fit", "--model", "solkar", "curves/a.csv"}, dir.path());
  const KineticsRun fit_twice =
      run_kinetics({"fit", "--model", "solkar", "curves/a.csv", "./curves/a.csv"}, dir.path());
  EXPECT_EQ(fit_twice.status, fit_once.status);
  EXPECT_EQ(fit_twice.out, fit_once.out);
  EXPECT_NE(fit_twice.err.find("./curves/a.csv is curves/a.csv again (the same file): read once"), std::string::npos)
      << fit_twice.err;
}

}  // namespace
}  // namespace kin::test
