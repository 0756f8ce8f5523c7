// An estimate that ran off to a limit, as every output shows it: "-> infinity" in the
// report and the plot title, null with its limit in the JSON, an empty batch cell whose
// verdict says why; and a standard error left out with its reason.

#include <gtest/gtest.h>

#include <cmath>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "plot/plot_build.hpp"
#include "support/command_run.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

using nlohmann::json;

// A decline whose log slows down: the best saturation law is the first-order limit.
std::string first_order_csv() {
  std::string text = "# time-unit = h\n# s0 = 100\ntime,conc\n";
  const double noise[] = {0.03, -0.05, 0.02, 0.04, -0.03, 0.01, -0.02, 0.05, -0.04, 0.02, 0.0, -0.01};
  for (int i = 1; i <= 12; ++i) {
    const double t = 0.4 * i;
    text += fmt::format("{},{:.10g}\n", t, 50 * std::exp(-0.5 * t) + 50 * std::exp(-0.3 * t) + noise[i - 1]);
  }
  return text;
}

TEST(LimitsOutput, ARunOffEstimateIsALimitInTextJsonAndBatch) {
  ScratchDir dir;
  dir.write("c.csv", first_order_csv());
  const CommandResult text = run_command("kinetics", {"fit", "--model", "solkar", "c.csv"}, dir.path());
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("KS         -> infinity"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("KS -> infinity and Umax -> infinity: the curve is first order in the substrate."),
            std::string::npos)
      << text.out;
  // No estimate's digits beyond the data: nothing of 1E+06 or more anywhere in the table.
  EXPECT_EQ(text.out.find("e+1"), std::string::npos) << text.out;

  const CommandResult js = run_command("kinetics", {"fit", "--model", "solkar", "--json", "-", "c.csv"}, dir.path());
  ASSERT_EQ(js.status, 0) << js.err;
  // The document outlives the loop (a range over a temporary's member would dangle).
  const json doc = json::parse(js.out);
  for (const json& p : doc["parameters"]) {
    EXPECT_TRUE(p["value"].is_null()) << p.dump();
    EXPECT_EQ(p["limit"], "infinity") << p.dump();
    EXPECT_NE(p["limiting"].get<std::string>().find("first order"), std::string::npos);
    EXPECT_TRUE(p["se"].is_null());
    EXPECT_FALSE(p["se_reason"].get<std::string>().empty());
  }

  const CommandResult batch = run_command("kinetics", {"batch", "--model", "solkar", "c.csv"}, dir.path());
  ASSERT_EQ(batch.status, 0) << batch.err;
  const std::string row = batch.out.substr(batch.out.find('\n') + 1);
  EXPECT_EQ(row.rfind("c.csv,,solkar,12,converged,,,", 0), 0u) << row;
  // KS has a real lower end (the profile reaches the threshold at KS = 3545, held against
  // an independent profile): bounded below, run off above.
  EXPECT_NE(row.find("one-sided (KS -> infinity: the curve is first order in the substrate)"), std::string::npos)
      << row;
}

TEST(BisquareOutput, TheObjectiveIsNamedAndTheIntervalsSayWhereTheyComeFrom) {
  ScratchDir dir;
  dir.write("c.csv", first_order_csv());
  const CommandResult text =
      run_command("kinetics", {"fit", "--model", "solkar", "--weight", "bisquare", "c.csv"}, dir.path());
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("Optimum (bisquare-weighted sum of squares): WSS = "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("weighted least squares with the weights held at the optimum's"), std::string::npos);
  EXPECT_NE(text.out.find("not a likelihood"), std::string::npos);
  EXPECT_EQ(text.out.find("(least squares)"), std::string::npos);
  const CommandResult js =
      run_command("kinetics", {"fit", "--model", "solkar", "--weight", "bisquare", "--json", "-", "c.csv"}, dir.path());
  ASSERT_EQ(js.status, 0) << js.err;
  const json j = json::parse(js.out);
  EXPECT_EQ(j["objective"], "bisquare-weighted sum of squares");
  EXPECT_TRUE(j.contains("aicc_note") && j.contains("intervals_from")) << j.dump();
}

TEST(LimitsOutput, ThePlotTitleNamesTheLimit) {
  analysis::Result r;
  r.termination = analysis::Termination::converged;
  analysis::ParameterResult ks{"KS", "mg/L", 1.2e15, std::nullopt, {}, {}, analysis::Verdict::not_determined, false};
  ks.limit = analysis::Limit::infinity;
  analysis::ParameterResult umax{"Umax", "mg/L/h", 60, 2, {50, 70}, {}, analysis::Verdict::determined, false};
  r.parameters = {ks, umax};
  analysis::Curve c{"c.csv", 100, 0, {1, 2}, {90, 80}};
  cli::PlotSources sources;
  sources.fit = &r;
  const cli::Figure f = cli::fit_figure(*analysis::find_model("solkar"), {c}, sources, cli::FigureOptions{});
  EXPECT_NE(f.title.find("KS -> infinity"), std::string::npos) << f.title;
  EXPECT_NE(f.title.find("Umax = 60 mg/L/h"), std::string::npos) << f.title;
  EXPECT_EQ(f.title.find("1.2e+15"), std::string::npos) << f.title;
}

}  // namespace
}  // namespace kin::test
