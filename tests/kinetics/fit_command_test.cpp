// `kinetics fit` run as a process on curves generated from each law with chosen
// parameters: the parameters come back exactly, the JSON has its keys and types, the
// report says in words what the data leave open, and joint fits share what they should.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kinetics/curve_fixtures.hpp"
#include "support/command_run.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

using nlohmann::json;

struct FitRun {
  CommandResult run;
  json result;
};

// Writes the curves as c1.csv, c2.csv ... and fits them with `options` (--json - added).
FitRun fit(const ScratchDir& dir, const std::vector<GeneratedCurve>& curves, std::vector<std::string> options) {
  std::vector<std::string> args = {"fit", "--json", "-"};
  args.insert(args.end(), options.begin(), options.end());
  for (size_t i = 0; i < curves.size(); ++i) {
    std::string name = fmt::format("c{}.csv", i + 1);
    dir.write(name, generated_csv(curves[i]));
    args.push_back(name);
  }
  FitRun f{run_command("kinetics", args, dir.path()), json()};
  if (f.run.status != 2) f.result = json::parse(f.run.out);
  return f;
}

const json& parameter(const json& result, const std::string& name) {
  for (const json& p : result["parameters"]) {
    if (p["name"] == name) return p;
  }
  static const json none;
  ADD_FAILURE() << "no parameter " << name << " in " << result.dump();
  return none;
}

void expect_recovered(const json& result, const analysis::ModelInfo& model, const std::vector<double>& truth) {
  ASSERT_EQ(result["termination"], "converged") << result.dump(1);
  for (size_t i = 0; i < truth.size(); ++i) {
    EXPECT_NEAR(parameter(result, model.parameters[i])["value"].get<double>(), truth[i], 1e-6 * truth[i])
        << model.name << " " << model.parameters[i];
  }
}

struct Recovery {
  const char* name;
  std::vector<GeneratedCurve> curves;  // one, or a control and an inhibited curve
};

void PrintTo(const Recovery& r, std::ostream* os) { *os << r.name; }

std::vector<Recovery> recoveries() {
  return {
      {"varso", {{"varso", {4, 0.6, 0.25}, 100, 10, evenly(0.5, 0.5, 16)}}},
      {"brelkan", {{"brelkan", {0.3, 0.6, 0.2}, 100, 10, evenly(1, 1, 12)}}},
      {"pivraxen", {{"pivraxen", {25, 150, 4}, 100, 0, evenly(2, 2, 12)}}},
      {"solkar", {{"solkar", {25, 4}, 100, 0, evenly(1.5, 1.5, 20)}}},
      // One inhibitor concentration fixes only combinations; a control curve beside it
      // fixes the inhibition constant.
      {"querval",
       {{"querval", {15, 25, 4}, 100, 0, evenly(2, 2, 15)}, {"querval", {15, 25, 4}, 100, 10, evenly(2, 2, 15)}}},
      {"fadriel",
       {{"fadriel", {15, 25, 4}, 100, 0, evenly(2, 2, 12)}, {"fadriel", {15, 25, 4}, 100, 10, evenly(2, 2, 12)}}},
  };
}

class FitRecovery : public ::testing::TestWithParam<Recovery> {};

TEST_P(FitRecovery, ExactCurvesGiveBackTheirParameters) {
  const Recovery& r = GetParam();
  ScratchDir dir;
  FitRun f = fit(dir, r.curves, {"--model", r.name});
  ASSERT_EQ(f.run.status, 0) << f.run.err;
  const analysis::ModelInfo& model = *analysis::find_model(r.name);
  expect_recovered(f.result, model, r.curves.front().parameters);
  int n = 0;
  for (const auto& c : r.curves) n += static_cast<int>(c.times.size());
  EXPECT_EQ(f.result["n"], n);  // the time-0 rows gave S0 and are not observations
  EXPECT_EQ(f.result["p"], model.parameters.size());
  EXPECT_EQ(f.result["curves"].size(), r.curves.size());
}

INSTANTIATE_TEST_SUITE_P(Laws, FitRecovery, ::testing::ValuesIn(recoveries()),
                         [](const auto& info) { return std::string(info.param.name); });

bool is_number_or_null(const json& j) { return j.is_number() || j.is_null(); }

void expect_interval_shape(const json& interval) {
  ASSERT_TRUE(interval.is_object());
  EXPECT_TRUE(is_number_or_null(interval["lower"]));
  EXPECT_TRUE(is_number_or_null(interval["upper"]));
  EXPECT_EQ(interval["lower_open"].get<bool>(), interval["lower"].is_null());
  EXPECT_EQ(interval["upper_open"].get<bool>(), interval["upper"].is_null());
}

TEST(FitJson, KeysAndTypesScriptsRelyOn) {
  ScratchDir dir;
  FitRun f = fit(dir, {{"solkar", {25, 4}, 100, 0, evenly(1.5, 1.5, 20), 0.2, 7}}, {"--model", "solkar"});
  ASSERT_EQ(f.run.status, 0) << f.run.err;
  const json& j = f.result;
  EXPECT_EQ(j["model"], "solkar");
  EXPECT_EQ(j["file"], "c1.csv");
  EXPECT_TRUE(j["n"].is_number_integer());
  EXPECT_TRUE(j["p"].is_number_integer());
  EXPECT_EQ(j["weighting"], "none");
  EXPECT_EQ(j["level"], 0.95);
  EXPECT_TRUE(j["rss"].is_number());
  EXPECT_TRUE(j["aicc"].is_number());
  EXPECT_EQ(j["termination"], "converged");
  ASSERT_TRUE(j["programs_result"].is_object());
  EXPECT_TRUE(j["programs_result"]["parameters"]["KS"].is_number());
  EXPECT_TRUE(j["programs_result"]["parameters"]["Umax"].is_number());
  EXPECT_TRUE(j["programs_result"]["rss"].is_number());
  EXPECT_TRUE(j["programs_result"]["termination"].is_string());
  ASSERT_EQ(j["parameters"].size(), 2u);
  for (const json& p : j["parameters"]) {
    EXPECT_TRUE(p["name"].is_string());
    EXPECT_TRUE(p["value"].is_number());
    EXPECT_TRUE(p["unit"].is_string());
    EXPECT_TRUE(is_number_or_null(p["se"]));
    expect_interval_shape(p["profile"]);
    expect_interval_shape(p["profile_rsscrit"]);
    EXPECT_TRUE(p["verdict"] == "determined" || p["verdict"] == "one-sided" || p["verdict"] == "not determined");
  }
  EXPECT_EQ(parameter(j, "KS")["unit"], "mg/L");
  ASSERT_EQ(j["correlation"].size(), 2u);
  for (const json& row : j["correlation"]) {
    ASSERT_EQ(row.size(), 2u);
    for (const json& cell : row) EXPECT_TRUE(is_number_or_null(cell));
  }
  ASSERT_TRUE(j["combinations"].is_array());
  for (const json& c : j["combinations"]) {
    EXPECT_TRUE(c["expression"].is_string());
    EXPECT_TRUE(c["value"].is_number());
    EXPECT_TRUE(is_number_or_null(c["lower"]));
    EXPECT_TRUE(is_number_or_null(c["upper"]));
  }
  ASSERT_EQ(j["curves"].size(), 1u);
  EXPECT_EQ(j["curves"][0]["file"], "c1.csv");
  EXPECT_EQ(j["curves"][0]["n"], 20);
  EXPECT_EQ(j["curves"][0]["s0"], 100.0);
}

// Far below KS the curve is first order: the data fix Umax/KS, neither parameter alone
// (near enough: the rate constant is Umax/(KS + S), 1% off at these concentrations).
TEST(FitVerdict, LowConversionLeavesKsOpenAndSaysWhatIsFixed) {
  ScratchDir dir;
  GeneratedCurve low{"solkar", {20000, 4000}, 100, 0, evenly(0.05, 0.05, 20), 0.05, 3};
  dir.write("low.csv", generated_csv(low));
  CommandResult text = run_command("kinetics", {"fit", "--model", "solkar", "low.csv"}, dir.path());
  ASSERT_EQ(text.status, 0) << text.err;
  FitRun f = fit(dir, {low}, {"--model", "solkar"});
  // KS may still be bounded below (KS far above S0 is what the data say), never both ways.
  EXPECT_NE(parameter(f.result, "KS")["verdict"], "determined");
  bool ratio = false;
  for (const json& c : f.result["combinations"]) {
    std::string e = c["expression"];
    if (e == "Umax/KS" || e == "KS/Umax") {
      ratio = true;
      double expected = e == "Umax/KS" ? 0.2 : 5.0;
      EXPECT_EQ(e, "Umax/KS");
      EXPECT_NEAR(c["value"].get<double>(), expected, 0.03 * expected);
    }
  }
  EXPECT_TRUE(ratio) << f.result["combinations"].dump();
  EXPECT_TRUE(text.out.find(" not determined by these data; only Umax/KS = ") != std::string::npos ||
              text.out.find("The data determine Umax/KS = ") != std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("Measure to higher conversion, or fit several starting concentrations jointly."),
            std::string::npos)
      << text.out;
}

// A curve far below KS fixes only Umax/KS, one far above it only Umax; together they fix
// KS, which neither fixes alone.
TEST(FitJoint, TwoStartingConcentrationsDetermineWhatOneCannot) {
  const std::vector<double> truth = {200, 20};
  GeneratedCurve low{"solkar", truth, 10, 0, evenly(0.5, 0.5, 15), 0.01, 1};
  GeneratedCurve high{"solkar", truth, 5000, 0, evenly(0.5, 0.5, 15), 1.0, 2};
  for (const GeneratedCurve& alone : {low, high}) {
    ScratchDir single_dir;
    FitRun single = fit(single_dir, {alone}, {"--model", "solkar"});
    ASSERT_EQ(single.run.status, 0) << single.run.err;
    EXPECT_NE(parameter(single.result, "KS")["verdict"], "determined") << alone.s0;
  }
  ScratchDir dir;
  FitRun joint = fit(dir, {low, high}, {"--model", "solkar"});
  ASSERT_EQ(joint.run.status, 0) << joint.run.err;
  EXPECT_EQ(parameter(joint.result, "KS")["verdict"], "determined") << joint.result.dump(1);
  EXPECT_EQ(parameter(joint.result, "Umax")["verdict"], "determined");
  EXPECT_NEAR(parameter(joint.result, "KS")["value"].get<double>(), 200, 20);
  EXPECT_EQ(joint.result["file"], "c1.csv, c2.csv");
  ASSERT_EQ(joint.result["curves"].size(), 2u);
  EXPECT_EQ(joint.result["curves"][0]["s0"], 10.0);
  EXPECT_EQ(joint.result["curves"][1]["s0"], 5000.0);
  EXPECT_EQ(joint.result["programs_result"], nullptr);  // the programs fit one curve
}

// With --share KS each curve has its own Umax, named after its curve.
TEST(FitJoint, UnsharedParametersAreFittedPerCurve) {
  GeneratedCurve a{"solkar", {25, 4}, 100, 0, evenly(1.5, 1.5, 15)};
  GeneratedCurve b{"solkar", {25, 6}, 60, 0, evenly(1, 1, 12)};
  ScratchDir dir;
  FitRun f = fit(dir, {a, b}, {"--model", "solkar", "--share", "ks"});
  ASSERT_EQ(f.run.status, 0) << f.run.err;
  EXPECT_EQ(f.result["p"], 3);
  EXPECT_NEAR(parameter(f.result, "KS")["value"].get<double>(), 25, 25e-6);
  EXPECT_NEAR(parameter(f.result, "Umax[c1.csv]")["value"].get<double>(), 4, 4e-6);
  EXPECT_NEAR(parameter(f.result, "Umax[c2.csv]")["value"].get<double>(), 6, 6e-6);
}

// Replicate columns of one CSV are curves of one joint fit.
TEST(FitJoint, ReplicateColumnsAreCurves) {
  const analysis::ModelInfo& solkar = *analysis::find_model("solkar");
  std::vector<double> t = evenly(1.5, 1.5, 12);
  std::vector<double> c1 = analysis::concentrations(solkar, std::vector<double>{25, 4}, 100, 0, t);
  std::string text = "# time-unit = h\n# s0 = 100\ntime,a,b\n";
  for (size_t i = 0; i < t.size(); ++i) text += fmt::format("{:.17g},{:.17g},{:.17g}\n", t[i], c1[i], c1[i]);
  ScratchDir dir;
  dir.write("wells.csv", text);
  CommandResult run =
      run_command("kinetics", {"fit", "--model", "solkar", "--columns", "time,a,b", "--json", "-", "wells.csv"},
                  dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  json j = json::parse(run.out);
  EXPECT_EQ(j["n"], 24);
  EXPECT_EQ(j["file"], "wells.csv");
  ASSERT_EQ(j["curves"].size(), 2u);
  expect_recovered(j, solkar, {25, 4});
}

// Each program's bundled data file is fitted with its own settings: the program known
// from the file's name, its weighting, S0 and start values, and its simplex result shown.
TEST(FitDataFile, EachProgramsExampleWithItsOwnSettings) {
  for (const analysis::ModelInfo& model : analysis::models()) {
    if (!model.layout) continue;  // fitted by kinetics only
    ScratchDir dir;
    std::string name(model.data_file);
    dir.write(name, source_file("examples/" + std::string(model.name) + "/" + name));
    CommandResult run = run_command("kinetics", {"fit", "--json", "-", name}, dir.path());
    ASSERT_EQ(run.status, 0) << name << ": " << run.err;
    json j = json::parse(run.out);
    EXPECT_EQ(j["model"], model.name);
    EXPECT_EQ(j["weighting"], "none");
    EXPECT_EQ(j["termination"], "converged");
    ASSERT_TRUE(j["programs_result"].is_object()) << name;
    EXPECT_EQ(j["programs_result"]["parameters"].size(), model.parameters.size());
    EXPECT_GE(j["programs_result"]["rss"].get<double>(), j["rss"].get<double>() * (1 - 1e-9)) << name;
    EXPECT_EQ(j["curves"][0]["s0"], 100.0);
    EXPECT_EQ(j["parameters"].size(), model.parameters.size());
  }
}

// A negative guess in a data file holds that parameter: it keeps its value, is no free
// parameter and gets no interval or verdict of its own.
TEST(FitDataFile, ANegativeGuessHoldsItsParameter) {
  ScratchDir dir;
  std::string text = source_file("examples/solkar/SOLKIN.DAT");
  size_t guess = text.find("     25.0000    \r\n");
  ASSERT_NE(guess, std::string::npos);
  text.replace(guess, 16, "    -25.0000    ");
  dir.write("SOLKIN.DAT", text);
  CommandResult run = run_command("kinetics", {"fit", "--json", "-", "SOLKIN.DAT"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  json j = json::parse(run.out);
  EXPECT_EQ(j["p"], 1);
  EXPECT_EQ(parameter(j, "KS")["value"], 25.0);
  EXPECT_EQ(parameter(j, "KS")["fixed"], true);
  CommandResult text_run = run_command("kinetics", {"fit", "SOLKIN.DAT"}, dir.path());
  EXPECT_NE(text_run.out.find("held fixed"), std::string::npos) << text_run.out;
  EXPECT_NE(text_run.out.find("Every free parameter is determined"), std::string::npos) << text_run.out;
}

// --level and --weight reach the analysis: a higher level widens every interval, and the
// bisquare objective is the one reported.
TEST(FitOptions, LevelAndWeightingReachTheAnalysis) {
  GeneratedCurve noisy{"solkar", {25, 4}, 100, 0, evenly(1.5, 1.5, 20), 0.3, 9};
  ScratchDir dir;
  FitRun narrow = fit(dir, {noisy}, {"--model", "solkar", "--level", "0.8"});
  FitRun wide = fit(dir, {noisy}, {"--model", "solkar", "--level", "0.99", "--weight", "bisquare"});
  ASSERT_EQ(narrow.run.status, 0) << narrow.run.err;
  ASSERT_EQ(wide.run.status, 0) << wide.run.err;
  EXPECT_EQ(narrow.result["level"], 0.8);
  EXPECT_EQ(narrow.result["weighting"], "none");
  EXPECT_EQ(wide.result["level"], 0.99);
  EXPECT_EQ(wide.result["weighting"], "bisquare");
  FitRun plain_wide = fit(dir, {noisy}, {"--model", "solkar", "--level", "0.99"});
  for (const char* name : {"KS", "Umax"}) {
    const json& a = parameter(narrow.result, name)["profile"];
    const json& b = parameter(plain_wide.result, name)["profile"];
    EXPECT_LT(b["lower"].get<double>(), a["lower"].get<double>()) << name;
    EXPECT_GT(b["upper"].get<double>(), a["upper"].get<double>()) << name;
  }
}

// The text report: the programs' result beside the optimum, which row gave S0.
TEST(FitReport, ShowsTheProgramsResultAndWhereS0CameFrom) {
  ScratchDir dir;
  dir.write("c.csv", generated_csv({"solkar", {25, 4}, 100, 0, evenly(1.5, 1.5, 20), 0.2, 5}));
  CommandResult run = run_command("kinetics", {"fit", "--model", "solkar", "--report", "r.txt", "c.csv"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.read("r.txt"), run.out);
  EXPECT_NE(run.out.find("S0 = 100 mg/L from the first row (line 3), time 0"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("SOLKAR's own simplex: KS = "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("% above the optimum"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("95% profile"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace kin::test
