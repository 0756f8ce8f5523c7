// The data's own units carried through: a unit of the analysis (mg/L, hours) written in the
// data's, rates rescaled to the data's time unit, and the units in the text report, the
// JSON and the picture's labels; a program's data file keeps the programs' hours.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>

#include "kinetics/curve_fixtures.hpp"
#include "output/data_units.hpp"
#include "plot/plot_build.hpp"
#include "support/command_run.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

using cli::DataUnits;
using cli::TimeUnit;
using nlohmann::json;

struct UnitCase {
  const char* programs;
  DataUnits units;
  const char* shown;
  double factor;
};

TEST(DataUnits, EveryUnitOfTheAnalysisInTheDataUnits) {
  const double per_min = static_cast<double>(1.0f / 60.0f);  // the programs' factor
  const UnitCase cases[] = {
      {"mg/L", {"umol/L", TimeUnit::min}, "umol/L", 1},
      {"mg/L/h", {"umol/L", TimeUnit::min}, "umol/L/min", per_min},
      {"mg/L/h", {"mg/L", TimeUnit::h}, "mg/L/h", 1},
      {"1/h", {"mM", TimeUnit::d}, "1/d", 24},
      {"(mg/L)^2", {"umol/L", TimeUnit::min}, "(umol/L)^2", 1},
      {"(mg/L)^2", {"mM", TimeUnit::min}, "mM^2", 1},
      {"(mg/L)^-1/h", {"mM", TimeUnit::s}, "mM^-1/s", cli::hours_per(TimeUnit::s)},
      {"mg/L h", {"mM", TimeUnit::min}, "mM min", 1 / per_min},
      {"mg/mg", {"umol/L", TimeUnit::min}, "umol/umol", 1},
      {"mg/mg", {"mg/L", TimeUnit::min}, "mg/mg", 1},
      {"1", {"mM", TimeUnit::min}, "1", 1},
      {"", {"mM", TimeUnit::min}, "", 1},
      {"furlongs", {"mM", TimeUnit::min}, "furlongs", 1},
  };
  for (const UnitCase& c : cases) {
    EXPECT_EQ(cli::unit_in(c.programs, c.units), c.shown) << c.programs;
    EXPECT_NEAR(cli::factor_in(c.programs, c.units), c.factor, 1e-9 * c.factor) << c.programs;
  }
  EXPECT_EQ(cli::unit_in("mg/L/h", {"umol/L", TimeUnit::s}), "umol/L/s");
}

// A curve generated in minutes and umol/L with rates per minute: the generator knows
// nothing of hours, so the fit must give back its own numbers in its own units.
const std::vector<double> kPerMinute = {40, 2.5};  // KS umol/L, Umax umol/L/min

std::string minute_csv(const char* conc_line) {
  GeneratedCurve g{"solkar", kPerMinute, 100, 0, evenly(2, 2, 20)};
  std::string text = generated_csv(g);
  text.replace(text.find("# time-unit = h"), 15, std::string("# time-unit = min\n") + conc_line);
  return text;
}

json fit_json(const ScratchDir& dir, std::vector<std::string> args, CommandResult* run = nullptr) {
  std::vector<std::string> all = {"fit", "--model", "solkar", "--json", "-"};
  all.insert(all.end(), args.begin(), args.end());
  CommandResult r = run_command("kinetics", all, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  if (run) *run = r;
  return r.status == 0 ? json::parse(r.out) : json();
}

const json& named(const json& list, const std::string& name) {
  for (const json& p : list)
    if (p["name"] == name) return p;
  static const json none;
  ADD_FAILURE() << "no " << name;
  return none;
}

TEST(DataUnits, RatesInTheDataTimeUnitAndLabelsInItsConcentrationUnit) {
  ScratchDir dir;
  dir.write("m.csv", minute_csv("# conc-unit = umol/L\n"));
  json j = fit_json(dir, {"m.csv"});
  EXPECT_EQ(j["conc_unit"], "umol/L");
  EXPECT_EQ(j["time_unit"], "min");
  const json& ks = named(j["parameters"], "KS");
  const json& umax = named(j["parameters"], "Umax");
  EXPECT_EQ(ks["unit"], "umol/L");
  EXPECT_EQ(umax["unit"], "umol/L/min");
  EXPECT_NEAR(ks["value"].get<double>(), kPerMinute[0], 1e-6 * kPerMinute[0]);
  EXPECT_NEAR(umax["value"].get<double>(), kPerMinute[1], 1e-6 * kPerMinute[1]);
  // The interval moves with the value: it still holds it.
  EXPECT_LT(umax["profile"]["lower"].get<double>(), umax["value"].get<double>());
  EXPECT_GT(umax["profile"]["upper"].get<double>(), umax["value"].get<double>());
  // The observations in the file's minutes, the fitted values on them.
  const json& curve = j["curves"][0];
  ASSERT_EQ(curve["observations"]["time"].size(), 20u);
  EXPECT_NEAR(curve["observations"]["time"][0].get<double>(), 2.0, 1e-12);
  EXPECT_NEAR(curve["observations"]["time"][19].get<double>(), 40.0, 1e-9);
  const std::vector<double> truth =
      analysis::concentrations(*analysis::find_model("solkar"), kPerMinute, 100, 0, evenly(2, 2, 20));
  for (size_t k = 0; k < truth.size(); ++k) {
    EXPECT_NEAR(curve["fitted"][k].get<double>(), truth[k], 1e-5) << k;
    EXPECT_NEAR(curve["residuals"][k].get<double>(), 0.0, 1e-5) << k;
  }

  // Per hour when asked, sixty times the rate; --conc-unit names another label.
  j = fit_json(dir, {"--rate-time", "h", "--conc-unit", "mM", "m.csv"});
  EXPECT_EQ(j["time_unit"], "h");
  EXPECT_EQ(named(j["parameters"], "Umax")["unit"], "mM/h");
  EXPECT_NEAR(named(j["parameters"], "Umax")["value"].get<double>(), 60 * kPerMinute[1], 1e-5 * 60 * kPerMinute[1]);
  EXPECT_NEAR(j["curves"][0]["observations"]["time"][0].get<double>(), 2.0 / 60, 1e-6);

  // The text report says it in the same units.
  CommandResult text = run_command("kinetics", {"fit", "--model", "solkar", "m.csv"}, dir.path());
  EXPECT_NE(text.out.find("S0 = 100 umol/L from"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("umol/L/min"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("mg/L"), std::string::npos) << text.out;
}

TEST(DataUnits, WithoutAUnitTheProgramsMgPerLitre) {
  ScratchDir dir;
  dir.write("m.csv", minute_csv(""));
  json j = fit_json(dir, {"m.csv"});
  EXPECT_EQ(j["conc_unit"], "mg/L");
  EXPECT_EQ(named(j["parameters"], "Umax")["unit"], "mg/L/min");
}

TEST(DataUnits, ADataFileKeepsTheProgramsHours) {
  ScratchDir dir;
  std::string text = source_file("examples/solkar/SOLKIN.DAT");
  text[17] = 'M';  // SOLKAR's time-unit letter: minutes
  dir.write("SOLKIN.DAT", text);
  json j = fit_json(dir, {"SOLKIN.DAT"});
  EXPECT_EQ(j["time_unit"], "h");
  EXPECT_EQ(named(j["parameters"], "Umax")["unit"], "mg/L/h");
  json per_minute = fit_json(dir, {"--rate-time", "min", "SOLKIN.DAT"});
  EXPECT_NEAR(named(per_minute["parameters"], "Umax")["value"].get<double>(),
              named(j["parameters"], "Umax")["value"].get<double>() / 60, 1e-6 * named(j["parameters"], "Umax")["value"].get<double>());
}

TEST(DataUnits, DifferentUnitsOfTwoFilesAreRefused) {
  ScratchDir dir;
  dir.write("a.csv", minute_csv("# conc-unit = umol/L\n"));
  dir.write("b.csv", minute_csv("# conc-unit = mM\n"));
  CommandResult r = run_command("kinetics", {"fit", "--model", "solkar", "a.csv", "b.csv"}, dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "kinetics: b.csv: gives concentrations in mM, but a.csv in umol/L: give --conc-unit for them all\n");
  r = run_command("kinetics", {"fit", "--model", "solkar", "--conc-unit", "a,b", "a.csv"}, dir.path());
  EXPECT_EQ(r.status, 2) << r.err;
}

TEST(DataUnits, ThePictureLabelsItsAxesInTheDataUnits) {
  analysis::Curve curve{"m.csv", 100, 0, {30, 60}, {80, 62}};
  const cli::Figure f = cli::fit_figure(*analysis::find_model("solkar"), {curve}, {}, {{"umol/L", TimeUnit::min}});
  EXPECT_EQ(f.x_label, "time (min)");
  EXPECT_EQ(f.y_label, "substrate (umol/L)");
  EXPECT_EQ(f.residual_label, "residual (umol/L)");
  // Times given in hours are drawn in minutes, with the start at time 0.
  EXPECT_EQ(f.curves.at(0).t, (std::vector<double>{30 / static_cast<double>(1.0f / 60.0f), 60 / static_cast<double>(1.0f / 60.0f)}));
  EXPECT_EQ(f.curves.at(0).s0, 100);
}

}  // namespace
}  // namespace kin::test

namespace kin::test {
namespace {

void collect_keys(const nlohmann::json& j, std::set<std::string>& keys) {
  if (j.is_object())
    for (auto it = j.begin(); it != j.end(); ++it) {
      keys.insert(it.key());
      collect_keys(it.value(), keys);
    }
  if (j.is_array())
    for (const auto& e : j) collect_keys(e, keys);
}

// Scripts read the JSON by the README's table: every key a fit writes is in it.
TEST(DataUnits, EveryJsonKeyIsDocumented) {
  ScratchDir dir;
  dir.write("m.csv", minute_csv("# conc-unit = umol/L\n"));
  std::set<std::string> keys;
  collect_keys(fit_json(dir, {"m.csv"}), keys);
  dir.write("m2.csv", minute_csv("# conc-unit = umol/L\n"));
  collect_keys(fit_json(dir, {"--share", "KS", "m.csv", "m2.csv"}), keys);
  const std::string readme = source_file("README.md");
  const size_t table = readme.find("| `model` | string |");
  ASSERT_NE(table, std::string::npos);
  const std::string documented = readme.substr(table, readme.find("\n\n", table) - table);
  for (const std::string& key : keys) {
    if (key == "KS" || key == "Umax") continue;  // programs_result.parameters by name
    const bool named = documented.find("`" + key + "`") != std::string::npos ||
                       documented.find("." + key + "`") != std::string::npos ||
                       documented.find("`" + key + ",") != std::string::npos;
    EXPECT_TRUE(named) << key;
  }
}

}  // namespace
}  // namespace kin::test
