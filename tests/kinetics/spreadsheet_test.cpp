// A spreadsheet's curve through the command: missing values said on standard error with
// their lines, parameter and column names in any case, a product curve fitted as the
// substrate it leaves.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kinetics/curve_fixtures.hpp"
#include "support/command_run.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

using nlohmann::json;

// The two-parameter law at KS = 25, Umax = 4 from S0 = 100, every value of `rows` listed,
// the others written as `missing`.
std::string curve_with_gaps(const std::vector<int>& gaps, const std::string& missing) {
  const std::vector<double> t = evenly(1.5, 1.5, 16), truth = {25, 4};
  const std::vector<double> c = analysis::concentrations(*analysis::find_model("solkar"), truth, 100, 0, t);
  std::string text = "# time-unit = h\nTime,Substrate\n0,100\n";
  for (size_t k = 0; k < t.size(); ++k) {
    const bool gap = std::find(gaps.begin(), gaps.end(), static_cast<int>(k)) != gaps.end();
    text += fmt::format("{},{}\n", t[k], gap ? missing : fmt::format("{:.17g}", c[k]));
  }
  return text;
}

TEST(Spreadsheet, MissingValuesAreSaidWithTheirLines) {
  ScratchDir dir;
  dir.write("na.csv", curve_with_gaps({2, 5}, "NA"));
  dir.write("empty.csv", curve_with_gaps({2, 5}, ""));
  for (const char* file : {"na.csv", "empty.csv"}) {
    CommandResult r = run_command("kinetics", {"fit", "--model", "solkar", "--json", "-", file}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, fmt::format("kinetics: {}: no value on lines 6, 9: left out of the curve (14 observations remain)\n",
                                 file));
    const json j = json::parse(r.out);
    EXPECT_EQ(j["n"], 14);
    EXPECT_NEAR(j["parameters"][0]["value"].get<double>(), 25, 1e-5);
  }
}

TEST(Spreadsheet, NamesInAnyCase) {
  ScratchDir dir;
  dir.write("a.csv", curve_with_gaps({}, ""));
  CommandResult r = run_command("kinetics",
                                {"fit", "--model", "SolKar", "--columns", "time,SUBSTRATE", "--start", "ks=20,UMAX=3",
                                 "--share", "Ks,umax", "--json", "-", "a.csv"},
                                dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NEAR(json::parse(r.out)["parameters"][1]["value"].get<double>(), 4, 1e-6);
}

TEST(Spreadsheet, AProductCurveIsFittedAsTheSubstrateItLeaves) {
  ScratchDir dir;
  // P(t) = S0 - S(t) on an offset of 0.3 (a blank): the fit must not see the offset.
  const std::vector<double> t = evenly(1.5, 1.5, 16), truth = {25, 4};
  const std::vector<double> c = analysis::concentrations(*analysis::find_model("solkar"), truth, 100, 0, t);
  std::string text = "# time-unit = h\n# s0 = 100\ntime,A410\n0,0.3\n";
  for (size_t k = 0; k < t.size(); ++k) text += fmt::format("{},{:.17g}\n", t[k], 100 - c[k] + 0.3);
  dir.write("p.csv", text);
  CommandResult r = run_command("kinetics", {"fit", "--model", "solkar", "--json", "-", "p.csv"}, dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("rise from 0.3"), std::string::npos) << r.err;
  r = run_command("kinetics", {"fit", "--model", "solkar", "--observe", "product", "--json", "-", "p.csv"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["n"], 16);
  EXPECT_NEAR(j["parameters"][0]["value"].get<double>(), 25, 1e-5);
  EXPECT_NEAR(j["parameters"][1]["value"].get<double>(), 4, 1e-6);
}

}  // namespace
}  // namespace kin::test
