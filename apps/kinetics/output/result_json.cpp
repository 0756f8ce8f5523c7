/*
 * Turns a fit and its assembly into one ordered JSON object. to_json first converts the fit to the
 * data's units with result_in and takes the reported figures from that copy. The unconverted fit
 * travels along to the curves, because the model values and residuals are computed anew from it
 * and the assembly's own curves. Estimates and statistics pass through a helper that writes null
 * for what is undefined, and curve results, file names and assembled curves are matched by
 * position.
 */
#include "output/result_json.hpp"

#include <cmath>
#include <stdexcept>

#include "output/data_units.hpp"
#include "plot/plot_build.hpp"

namespace kin::cli {
namespace {

using json = nlohmann::ordered_json;

// JSON has no NaN or infinity, so either becomes null here and a reader has one value to test for.
json number(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }
json number(const std::optional<double>& v) { return v ? number(*v) : json(nullptr); }

// The flags tell an unbounded end from a bound that is merely not finite: both print null, but
// only an empty optional sets the flag.
json interval_json(const analysis::Interval& interval) {
  return {{"lower", number(interval.lower)},
          {"upper", number(interval.upper)},
          {"lower_open", !interval.lower.has_value()},
          {"upper_open", !interval.upper.has_value()}};
}

// An estimate that ran off has no value: "limit" says which way, "limiting" what the
// law became there.
json parameter_json(const analysis::ParameterResult& p) {
  const bool at_limit = p.limit != analysis::Limit::none;
  json j = {{"name", p.name}, {"value", at_limit ? json(nullptr) : number(p.value)}};
  if (at_limit) {
    j["limit"] = std::string(analysis::to_string(p.limit));
    j["limiting"] = p.limiting;
  }
  j["unit"] = p.unit;
  j["se"] = number(p.se);
  if (!p.se && !p.se_reason.empty()) j["se_reason"] = p.se_reason;
  // se_fair appears only beside a standard error, so a missing key means that there is no error to
  // judge, not that it is unfair.
  if (p.se) j["se_fair"] = p.se_fair;
  j["profile"] = interval_json(p.profile);
  j["profile_rsscrit"] = interval_json(p.profile_rsscrit);
  j["verdict"] = std::string(analysis::to_string(p.verdict));
  j["fixed"] = p.fixed;
  return j;
}

json programs_json(const analysis::ProgramsResult& programs, const analysis::ModelInfo& model) {
  json parameters = json::object();
  for (size_t i = 0; i < programs.parameters.size() && i < model.parameters.size(); ++i) {
    parameters[model.parameters[i]] = number(programs.parameters[i]);
  }
  return {{"parameters", parameters},
          {"rss", number(programs.rss)},
          {"termination", std::string(analysis::to_string(programs.termination))}};
}

json correlation_json(const analysis::Result& result) {
  json rows = json::array();
  for (const auto& row : result.correlation) {
    json cells = json::array();
    for (const auto& cell : row) cells.push_back(number(cell));
    rows.push_back(cells);
  }
  return rows;
}

// The bounds lie flat here, with no open flags: a null lower or upper is the only sign of an open
// end.
json combination_json(const analysis::Combination& c) {
  return {{"name", c.name.empty() ? json(nullptr) : json(c.name)},
          {"expression", c.expression},
          {"value", number(c.value)},
          {"unit", c.unit},
          {"lower", number(c.interval.lower)},
          {"upper", number(c.interval.upper)}};
}

json numbers(const std::vector<double>& values) {
  json a = json::array();
  for (double v : values) a.push_back(number(v));
  return a;
}

// The observations a curve was fitted to, times in the data's unit, with the optimum's
// values there and the residuals (observation minus model); null where the fit has no
// parameters to compute them from.
void add_observations(json& j, const analysis::Result& fitted, const analysis::Curve& curve, const Assembly& assembly) {
  const analysis::ModelInfo& model = *assembly.problem.model;
  std::vector<double> t;
  // Only the printed times are converted. curve.t stays in hours for the call to concentrations
  // below, which works with the unconverted fit.
  for (double hours : curve.t) t.push_back(time_in(hours, assembly.units));
  j["observations"] = {{"time", numbers(t)}, {"concentration", numbers(curve.c)}};
  std::vector<double> parameters;
  // A runtime_error from curve_parameters costs just these two keys: they are written as null and
  // the rest of the JSON goes on.
  try {
    parameters = curve_parameters(fitted, model, curve.label);
  } catch (const std::runtime_error&) {
    j["fitted"] = nullptr;
    j["residuals"] = nullptr;
    return;
  }
  const std::vector<double> at = analysis::concentrations(model, parameters, curve.s0, curve.second, curve.t);
  std::vector<double> residuals;
  // An observation of 4.8 against a model value of 5.0 gives -0.2, so a negative residual lies
  // below the curve.
  for (size_t k = 0; k < at.size() && k < curve.c.size(); ++k) residuals.push_back(curve.c[k] - at[k]);
  j["fitted"] = numbers(at);
  j["residuals"] = numbers(residuals);
}

json curve_json(const analysis::CurveResult& c, size_t index, const Assembly& assembly, const analysis::Result& fitted) {
  const analysis::ModelInfo& model = *assembly.problem.model;
  json j = {{"label", c.label}, {"n", c.n}, {"rss", number(c.rss)}, {"s0", number(c.s0)}};
  // Each list is tested for its own length; a key whose entry is missing is left out, not written
  // as null.
  if (index < assembly.files.size()) j["file"] = assembly.files[index];
  if (index < assembly.curves.size()) j["s0_source"] = assembly.curves[index].s0_source;
  // second holds a different quantity from model to model, so its key follows the model's name for
  // it; with any other name neither key is written.
  if (model.second == "X0") j["x0"] = number(c.second);
  if (model.second == "CI") j["ci"] = number(c.second);
  j["runs"] = c.runs;
  j["runs_p"] = c.runs_p ? number(*c.runs_p) : json(nullptr);
  j["autocorrelation"] = c.autocorrelation ? number(*c.autocorrelation) : json(nullptr);
  if (index < assembly.problem.curves.size()) add_observations(j, fitted, assembly.problem.curves[index], assembly);
  return j;
}

}  // namespace

std::string files_text(const Assembly& assembly) {
  std::string text;
  for (size_t i = 0; i < assembly.files.size(); ++i) {
    // Only neighbours are compared: A.csv, A.csv, B.csv gives "A.csv, B.csv", while A.csv, B.csv,
    // A.csv keeps all three.
    if (i > 0 && assembly.files[i] == assembly.files[i - 1]) continue;  // columns of one file
    text += (text.empty() ? "" : ", ") + assembly.files[i];
  }
  return text;
}

nlohmann::ordered_json to_json(const analysis::Result& fitted, const Assembly& assembly) {
  const analysis::ModelInfo& model = *assembly.problem.model;
  const analysis::Result result = result_in(fitted, model, assembly.units);
  json j;
  j["model"] = std::string(model.name);
  j["file"] = files_text(assembly);
  j["conc_unit"] = assembly.units.conc;
  j["time_unit"] = std::string(to_string(assembly.units.time));
  j["n"] = result.n;
  j["p"] = result.p;
  j["weighting"] = assembly.problem.weighting == analysis::Weighting::bisquare ? "bisquare" : "none";
  j["level"] = assembly.options.level;
  const bool bisquare = assembly.problem.weighting == analysis::Weighting::bisquare;
  j["objective"] = bisquare ? "bisquare-weighted sum of squares" : "sum of squares";
  j["rss"] = number(result.rss);
  j["aicc"] = number(result.aicc);
  if (bisquare) {
    j["aicc_note"] = "of the bisquare-weighted sum, not a likelihood: a rough guide only";
    j["intervals_from"] = "weighted least squares with the weights held at the optimum's";
  }
  j["termination"] = std::string(analysis::to_string(result.termination));
  if (!result.message.empty()) j["message"] = result.message;
  j["programs_result"] = result.programs ? programs_json(*result.programs, model) : json(nullptr);
  j["rss_excess_percent"] = result.programs ? number(result.rss_excess_percent) : json(nullptr);
  j["parameters"] = json::array();
  for (const auto& p : result.parameters) j["parameters"].push_back(parameter_json(p));
  j["correlation"] = correlation_json(result);
  j["combinations"] = json::array();
  for (const auto& c : result.combinations) j["combinations"].push_back(combination_json(c));
  j["curves"] = json::array();
  // The index ties each result to its file and its assembled curve, so result.curves must keep the
  // assembly's order.
  for (size_t i = 0; i < result.curves.size(); ++i) j["curves"].push_back(curve_json(result.curves[i], i, assembly, fitted));
  // The key is present either way, so a script can read it without testing first; null means the
  // fit gave no lack-of-fit test.
  if (const auto& lf = result.lack_of_fit) {
    j["lack_of_fit"] = {{"replicate_sets", lf->groups}, {"pure_error", number(lf->pure_error)},
                        {"pure_error_df", lf->pure_df},  {"lack_of_fit", number(lf->lack_of_fit)},
                        {"lack_of_fit_df", lf->lack_df}, {"F", number(lf->F)},
                        {"p_value", number(lf->p_value)}};
  } else {
    j["lack_of_fit"] = nullptr;
  }
  return j;
}

}  // namespace kin::cli
