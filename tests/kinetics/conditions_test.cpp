// Conditions per curve on the command line: --s0/--x0/--ci with one value per curve (in the
// order of the files and their columns) and FILE:ci=V, the same for fit, compare and batch,
// and a count that does not match refused with both counts.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kinetics/curve_fixtures.hpp"
#include "support/command_run.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

using nlohmann::json;

const std::vector<double> kFadriel = {15, 25, 4};  // KC, KM, VM

// A fadriel curve without its "# ci =" line: only the command line says the inhibitor.
std::string bare_curve(double ci) {
  std::string text = generated_csv({"fadriel", kFadriel, 100, ci, evenly(2, 2, 12)});
  const size_t line = text.find("# ci = ");
  return text.erase(line, text.find('\n', line) + 1 - line);
}

struct Written {
  ScratchDir dir;
  Written() {
    dir.write("control.csv", bare_curve(0));
    dir.write("inhibited.csv", bare_curve(10));
  }
};

void expect_recovered(const CommandResult& r) {
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = json::parse(r.out);
  ASSERT_EQ(j["curves"].size(), 2u);
  EXPECT_EQ(j["curves"][0]["ci"], 0.0);
  EXPECT_EQ(j["curves"][1]["ci"], 10.0);
  for (size_t i = 0; i < kFadriel.size(); ++i)
    EXPECT_NEAR(j["parameters"][i]["value"].get<double>(), kFadriel[i], 1e-6 * kFadriel[i]) << i;
}

TEST(CurveConditions, AListOrTheFilesOwnGiveEachCurveItsInhibitor) {
  Written w;
  const std::vector<std::string> fit = {"fit", "--model", "fadriel", "--json", "-"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = fit;
    args.insert(args.end(), more.begin(), more.end());
    return run_command("kinetics", args, w.dir.path());
  };
  expect_recovered(with({"--ci", "0,10", "control.csv", "inhibited.csv"}));
  expect_recovered(with({"control.csv:ci=0", "inhibited.csv:ci=10"}));
  // The file's own value is its curve's, whatever the one value for all says.
  expect_recovered(with({"--ci", "0", "control.csv", "inhibited.csv:ci=10"}));

  CommandResult r = with({"--ci", "0,10,20", "control.csv", "inhibited.csv"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "kinetics: --ci: 3 values for 2 curves: give one value per curve, in the order of the files and their "
            "columns, or one for all\n");
  r = with({"control.csv:ki=3", "inhibited.csv"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "kinetics: control.csv:ki=3: \"ki=3\" after the file's name is none of s0=V, x0=V, ci=V\n");
  r = with({"--ci", "0,abc", "control.csv", "inhibited.csv"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("\"abc\" is not a finite number"), std::string::npos) << r.err;
}

TEST(CurveConditions, ColumnsOfOneFileTakeTheirShareOfTheList) {
  ScratchDir dir;
  // Two columns measured from different S0, no time-0 row: --s0 gives each its own.
  const std::vector<double> t = evenly(1, 1, 10);
  const analysis::ModelInfo& solkar = *analysis::find_model("solkar");
  const std::vector<double> truth = {25, 4};
  const std::vector<double> a = analysis::concentrations(solkar, truth, 100, 0, t);
  const std::vector<double> b = analysis::concentrations(solkar, truth, 40, 0, t);
  std::string text = "# time-unit = h\ntime,a,b\n";
  for (size_t k = 0; k < t.size(); ++k) text += fmt::format("{},{:.17g},{:.17g}\n", t[k], a[k], b[k]);
  dir.write("plate.csv", text);
  CommandResult r = run_command(
      "kinetics", {"fit", "--model", "solkar", "--columns", "time,a,b", "--s0", "100,40", "--json", "-", "plate.csv"},
      dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["curves"][0]["s0"], 100.0);
  EXPECT_EQ(j["curves"][1]["s0"], 40.0);
  EXPECT_NEAR(j["parameters"][0]["value"].get<double>(), 25, 1e-5);

  // The batch fits each alone, with the same share of the list, in its own order.
  r = run_command("kinetics",
                  {"batch", "--model", "solkar", "--columns", "time,a,b", "--s0", "100,40", "--no-profiles", "plate.csv"},
                  dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* column : {"a", "b"}) {
    const std::string start = fmt::format("plate.csv,{},solkar,10,converged,", column);
    const size_t at = r.out.find(start);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_NEAR(std::stod(r.out.substr(at + start.size())), 25, 1e-5) << column;  // KS
  }
  r = run_command("kinetics", {"batch", "--model", "solkar", "--columns", "time,a,b", "--s0", "100,40,7", "plate.csv"},
                  dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--s0: 3 values for 2 curves"), std::string::npos) << r.err;
}

TEST(CurveConditions, CompareReadsThemTheSameWay) {
  Written w;
  CommandResult r = run_command("kinetics",
                                {"compare", "--models", "solkar,fadriel", "--json", "-", "--ci", "0,10", "control.csv",
                                 "inhibited.csv"},
                                w.dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["models"][0]["model"], "fadriel");  // the inhibitor explains the second curve
}

}  // namespace
}  // namespace kin::test
