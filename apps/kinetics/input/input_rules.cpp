/*
 * Turns one raw curve into the curve the analysis fits, and resolves the model and time unit named
 * by options. finish_curve runs in a fixed order: a product becomes substrate, the rows are
 * checked, S0 is settled, times become hours, and apply_model comes last because it counts the
 * observations that remain. A failed check throws InputError, so no half-built curve is returned.
 */
#include "input/input_rules.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "output/message_text.hpp"

namespace kin::cli {
namespace {

std::string number_text(double v) { return fmt::format("{}", v); }

// X0 or CI where the model has one, the start values, and enough observations.
void apply_model(LoadedCurve& loaded, const RawCurve& raw, const analysis::ModelInfo& model,
                 const std::string& path) {
  // Only the address is kept, so the ModelInfo must outlive the curve.
  loaded.model = &model;
  const std::string name(model.name);
  if (model.second == "X0") {
    if (!raw.x0)
      throw InputError(path, 0, 0, name + " needs X0, the initial microbial concentration: give --x0 or a line \"# x0 = V\"");
    // Written as !(x > 0) so that NaN is refused along with zero and negative values.
    if (!(*raw.x0 > 0)) throw InputError(path, 0, 0, "X0 must be positive, not " + number_text(*raw.x0));
    loaded.curve.second = *raw.x0;
  } else if (model.second == "CI") {
    if (!raw.ci)
      throw InputError(path, 0, 0, name + " needs CI, the inhibitor concentration: give --ci or a line \"# ci = V\" (0 for a control)");
    if (*raw.ci < 0) throw InputError(path, 0, 0, "CI must not be negative, not " + number_text(*raw.ci));
    loaded.curve.second = *raw.ci;
  } else {
    loaded.curve.second = 0;
  }
  // A negative start value holds the parameter at its magnitude, as in the data files.
  loaded.start.clear();
  loaded.fixed.clear();
  // A start of -0.5 is stored as 0.5 with fixed true. With no start values both vectors stay
  // empty, and every parameter counts as free below.
  for (double v : raw.start) {
    loaded.start.push_back(std::fabs(v));
    loaded.fixed.push_back(v < 0);
  }
  // Three parameters with one held leave two free, so at least three observations are needed. A
  // time-0 point equal to S0 is not in curve.t and does not count.
  const size_t free = model.parameters.size() - static_cast<size_t>(std::count(loaded.fixed.begin(), loaded.fixed.end(), true));
  const size_t n = loaded.curve.t.size();
  if (n < free + 1) {
    const int line = raw.rows.empty() ? 0 : raw.rows.back().line;
    throw InputError(path, line, 0,
                     fmt::format("{} observation{} for the {} free parameters of {}: at least {} are needed", n,
                                 n == 1 ? "" : "s", free, name, free + 1));
  }
}

}  // namespace

std::string parameter_list(const analysis::ModelInfo& model) {
  std::string s;
  for (const std::string& p : model.parameters) s += (s.empty() ? "" : ", ") + p;
  return s;
}

std::string model_list() {
  std::string s;
  for (const analysis::ModelInfo& m : analysis::models()) s += (s.empty() ? "" : ", ") + std::string(m.name);
  return s;
}

std::string program_list() {
  std::string s;
  for (const analysis::ModelInfo& m : analysis::models())
    if (m.layout) s += (s.empty() ? "" : ", ") + std::string(m.name);
  return s;
}

const analysis::ModelInfo* model_of_option(const std::string& name) {
  if (name.empty()) return nullptr;
  const analysis::ModelInfo* m = analysis::find_model(name);
  if (!m) throw InputError("--model", 0, 0, "no model " + quoted_input(name) + " (" + model_list() + ")");
  return m;
}

std::optional<TimeUnit> unit_of_option(const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::optional<TimeUnit> u = parse_time_unit(text);
  if (!u) throw InputError("--time-unit", 0, 0, quoted_input(text) + " is not a time unit of the programs (s, min, h, d)");
  return u;
}

void check_second_options(const InputOptions& options, const analysis::ModelInfo& model) {
  auto refuse = [&](const char* option, const char* what) {
    const std::string has = model.second.empty() ? "has no second concentration" : "takes " + std::string(model.second);
    throw InputError(option, 0, 0, std::string(model.name) + " has no " + what + " (it " + has + ")");
  };
  // A single value and a per-curve list both count as the option being given. A model has one
  // second concentration at most, so --x0 and --ci together are refused for every model.
  if ((options.x0 || !options.x0_each.empty()) && model.second != "X0") refuse("--x0", "X0");
  if ((options.ci || !options.ci_each.empty()) && model.second != "CI") refuse("--ci", "CI");
}

// Without raw.s0 there must be at least one row, since the first one is then read for S0.
LoadedCurve finish_curve(RawCurve&& raw, const std::string& path) {
  if (!raw.unit) throw InputError(path, 0, 0, "no time unit: give --time-unit s|min|h|d or a line \"# time-unit = h\"");
  // Must come before the checks, which judge substrate values. With S0 = 10, products 1 at time 0
  // and 4 later become 10 and 7. It throws without a given S0, so a product curve never takes S0
  // from its first row.
  product_to_substrate(raw, path);
  for (size_t i = 0; i < raw.rows.size(); ++i) {
    const Observation& o = raw.rows[i];
    if (o.t < 0) throw InputError(path, o.line, o.time_column, "negative time " + number_text(o.t));
    // Equal times are refused too, so only the first row can stand at time 0.
    if (i > 0 && !(o.t > raw.rows[i - 1].t))
      throw InputError(path, o.line, o.time_column,
                       fmt::format("time {} does not come after {} (line {}): times must increase", o.t,
                                   raw.rows[i - 1].t, raw.rows[i - 1].line));
    if (o.c < 0)
      throw InputError(path, o.conc_line ? o.conc_line : o.line, o.conc_column, "negative concentration " + number_text(o.c));
  }
  if (!raw.s0) {
    const Observation& first = raw.rows.front();
    if (first.t != 0)
      throw InputError(path, first.line, first.time_column,
                       "no S0: give --s0, a line \"# s0 = V\", or a first row at time 0");
    // The row becomes S0 and is removed, so it is not also fitted; its line is kept for the errors
    // below.
    raw.s0 = first.c;
    raw.s0_source = fmt::format("the first row (line {}), time 0", first.line);
    raw.s0_line = first.line;
    raw.rows.erase(raw.rows.begin());
  }
  if (!(*raw.s0 > 0)) throw InputError(path, raw.s0_line, 0, "S0 must be positive, not " + number_text(*raw.s0));
  check_substrate(raw, *raw.s0, path);

  LoadedCurve loaded;
  // The fields moved from here on must not be read from raw again; apply_model uses only x0, ci,
  // start and rows, which stay intact.
  loaded.curve.label = std::move(raw.label);
  loaded.curve.s0 = *raw.s0;
  loaded.s0_source = std::move(raw.s0_source);
  loaded.time_unit = *raw.unit;
  loaded.programs_file = raw.programs_file;
  loaded.conc_unit = std::move(raw.conc_unit);
  loaded.left_out = std::move(raw.left_out);
  loaded.weighting = raw.weighting;
  loaded.x0 = raw.x0;
  loaded.ci = raw.ci;
  const double factor = hours_per(*raw.unit);
  const size_t n = raw.rows.size();
  for (std::vector<double>* v : {&loaded.times, &loaded.concentrations, &loaded.curve.t, &loaded.curve.c}) v->reserve(n);
  loaded.lines.reserve(n);
  // times and curve.t need not share indexes: with S0 = 10, a row at time 0 with value 10 enters
  // times but not curve.t. The former keeps the file's unit, the latter is in hours.
  for (const Observation& o : raw.rows) {
    loaded.times.push_back(o.t);
    loaded.concentrations.push_back(o.c);
    loaded.lines.push_back(o.line);
    if (!o.extra.empty()) loaded.extras.push_back(o.extra);
    // Its residual is zero whatever the parameters: it is not an observation of the fit.
    if (o.t == 0 && o.c == *raw.s0) continue;
    loaded.curve.t.push_back(o.t * factor);
    loaded.curve.c.push_back(o.c);
  }
  if (loaded.curve.t.empty())
    throw InputError(path, raw.s0_line, 0, "no observations besides S0: the curve has nothing to fit");
  // Without a model, start and fixed stay empty and the count against free parameters is not made.
  if (raw.model) apply_model(loaded, raw, *raw.model, path);
  return loaded;
}

}  // namespace kin::cli
