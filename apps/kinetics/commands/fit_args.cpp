/*
 * Turns parsed options and loaded curves into one Assembly: the analysis problem, its options and
 * the units of its results. assemble_files loads the curves and passes them to assemble, which
 * settles the model, adapts curves read for another one and then calls fill_problem;
 * assemble_curve uses fill_problem directly when its curve already has the right model. Adapting
 * has to come first, because fill_problem copies each curve into the problem and takes start
 * values from the curves. Curves and files run in parallel throughout, so that a disagreement can
 * be reported against the file that causes it.
 */
#include "commands/fit_args.hpp"
#include "kinetics/records/text_case.hpp"
#include "input/curve_conditions.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <span>

namespace kin::cli {
namespace {

// Strips spaces and tabs only. A blank text gives an empty string, which parse_share reports as an
// empty name.
std::string trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The first curve sets the model and the others must point to the same ModelInfo. `curves` must
// not be empty; assemble checks that before calling. An unknown --model name is tested first, so
// that it is reported as such and not as a missing model.
const analysis::ModelInfo& model_of_curves(const FitArgs& args, std::span<const LoadedCurve> curves,
                                           std::span<const std::string> files) {
  if (!args.input.model.empty() && !analysis::find_model(args.input.model)) {
    throw InputError("--model", 0, 0,
                     fmt::format("no model \"{}\" (kinetics models lists them)", args.input.model));
  }
  const analysis::ModelInfo* model = curves.front().model;
  if (!model) {
    throw InputError(files.front(), 0, 0, "the model is not known: name it with --model (kinetics models lists them)");
  }
  for (size_t i = 1; i < curves.size(); ++i) {
    // The reference is not null here, so a later curve without a model fails this test too; hence
    // the "no model" wording.
    if (curves[i].model != model) {
      std::string other = curves[i].model ? std::string(curves[i].model->name) : "no model";
      throw InputError(files[i], 0, 0,
                       fmt::format("is read as {}, but {} as {}: a joint fit needs one model (name it with --model)",
                                   other, files.front(), model->name));
    }
  }
  return *model;
}

// --weight overrides whatever the curves state. Without it, curves that state nothing are skipped
// and the rest must agree: unstated and bisquare give bisquare for the whole fit, while none and
// bisquare are an error.
analysis::Weighting weighting_of(const FitArgs& args, std::span<const LoadedCurve> curves,
                                 std::span<const std::string> files) {
  if (!args.weight.empty()) return same_any_case(args.weight, "bisquare") ? analysis::Weighting::bisquare : analysis::Weighting::none;
  std::optional<analysis::Weighting> stated;
  size_t first = 0;
  for (size_t i = 0; i < curves.size(); ++i) {
    if (!curves[i].weighting) continue;
    if (stated && *stated != *curves[i].weighting) {
      throw InputError(files[i], 0, 0,
                       fmt::format("states another weighting than {}: choose one with --weight none|bisquare", files[first]));
    }
    if (!stated) first = i;
    stated = curves[i].weighting;
  }
  return stated.value_or(analysis::Weighting::none);
}

// A shared parameter counts once, an unshared one once per curve and a fixed one not at all. With
// three parameters, one of them unshared, over four curves and nothing fixed, the count is 2 + 4 =
// 6. An empty `fixed` means none is held; an empty `shared` means all are common.
int free_parameters(const analysis::Problem& problem) {
  int p = 0;
  for (size_t i = 0; i < problem.model->parameters.size(); ++i) {
    if (!problem.fixed.empty() && problem.fixed[i]) continue;
    bool shared = problem.shared.empty() || problem.shared[i];
    p += shared ? 1 : static_cast<int>(problem.curves.size());
  }
  return p;
}

// Observations are summed over the curves, so a short curve can be carried by the others. At least
// one more than the free parameters is required, which leaves a residual degree of freedom: 6 free
// parameters need 7 observations.
void check_enough_observations(const analysis::Problem& problem, std::span<const std::string> files) {
  int n = 0;
  for (const analysis::Curve& curve : problem.curves) n += static_cast<int>(curve.t.size());
  int p = free_parameters(problem);
  if (n < p + 1) {
    throw InputError(files.front(), 0, 0,
                     fmt::format("{} observation{} for {} free parameters of {}: at least {} are needed", n,
                                 n == 1 ? "" : "s", p, problem.model->name, p + 1));
  }
}

// A curve read for another law (or for none) fitted with `model`: the second
// concentration is the one the model needs, and start values of another law do not apply.
void adapt_curve(LoadedCurve& loaded, const analysis::ModelInfo& model, const std::string& file) {
  // The curve's single `second` field means X0 for one law and CI for another, so its old value
  // cannot be carried over; it is taken again from the field of that name. A law with no second
  // concentration gets 0.
  std::optional<double> second;
  if (model.second == "X0") second = loaded.x0;
  if (model.second == "CI") second = loaded.ci;
  if (!model.second.empty() && !second) {
    std::string option = model.second == "X0" ? "x0" : "ci";
    throw InputError(file, 0, 0,
                     fmt::format("{} needs {}: give --{} V (in a CSV also a line \"# {} = V\")", model.name,
                                 model.second, option, option));
  }
  loaded.curve.second = second.value_or(0);
  loaded.model = &model;
  // Start values and fixed flags are indexed by the old law's parameters, so both go together.
  // fill_problem then passes over this curve when it looks for a start.
  loaded.start.clear();
  loaded.fixed.clear();
}

}  // namespace

void add_fit_options(CLI::App& app, FitArgs& args) {
  add_input_options(app, args.input);
  app.add_option("--weight", args.weight, "none or bisquare (default: what the data file says, else none)")
      ->check(CLI::IsMember({"none", "bisquare"}, CLI::ignore_case));
  app.add_option("--level", args.level, "confidence level of the profile intervals (default 0.95)")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            double v = 0;
            try {
              v = std::stod(text);
            } catch (...) {
              return "not a number";
            }
            // The validator accepts by returning an empty string. Written as a test for being
            // inside the range, it also rejects NaN.
            return v > 0 && v < 1 ? "" : "must lie strictly between 0 and 1";
          },
          "in (0,1)"));
  app.add_option("--rate-time", args.rate_time,
                 "the time unit rates are given per: s, min, h or d (default: the data's; hours for a program's "
                 "data file)")
      ->check(CLI::IsMember({"s", "min", "h", "d"}, CLI::ignore_case));
  app.add_option("--share", args.share,
                 "parameters common to all curves of a joint fit: all, or names such as KS,Umax (default all)");
}

std::vector<bool> parse_share(const std::string& text, const analysis::ModelInfo& model) {
  size_t count = model.parameters.size();
  // "all" is recognised only when it stands alone; within a list it is looked up like any other
  // name.
  if (same_any_case(trimmed(text), "all")) return std::vector<bool>(count, true);
  std::vector<bool> shared(count, false);
  size_t begin = 0;
  // The bound is inclusive so that the piece after a trailing comma is looked at: "KS," gives KS,
  // then an empty name at position 3, which is refused. An empty text is refused the same way.
  while (begin <= text.size()) {
    // Without the clamp, a last name with no comma after it would leave `end` at npos, and `end +
    // 1` would wrap to 0 and restart the loop.
    size_t end = std::min(text.find(',', begin), text.size());
    std::string name = trimmed(std::string_view(text).substr(begin, end - begin));
    auto it = std::find_if(model.parameters.begin(), model.parameters.end(),
                           [&](const std::string& p) { return same_any_case(p, name); });
    if (it == model.parameters.end()) {
      throw InputError("--share", 0, 0,
                       name.empty() ? fmt::format("an empty name in \"{}\" (the parameters of {}: {}, or all)", text,
                                                  model.name, joined(model.parameters))
                                    : fmt::format("{} has no parameter {} (its parameters: {}, or all)", model.name,
                                                  name, joined(model.parameters)));
    }
    shared[static_cast<size_t>(it - model.parameters.begin())] = true;
    begin = end + 1;
  }
  return shared;
}

namespace {

// The problem of curves read for `chosen` (adapted to it where they were not), their
// files beside them; the curves themselves are left to the caller.
void fill_problem(Assembly& a, const FitArgs& args, std::span<const LoadedCurve> curves,
                  std::span<const std::string> files, const analysis::ModelInfo& chosen) {
  a.problem.model = &chosen;
  a.problem.weighting = weighting_of(args, curves, files);
  std::vector<bool> shared = parse_share(args.share, chosen);
  // One curve has nothing to share with: its parameters keep their plain names.
  a.problem.shared = curves.size() == 1 ? std::vector<bool>(shared.size(), true) : shared;
  // The first curve that has start values (a data file's guesses, --start) speaks for
  // the joint fit.
  for (const LoadedCurve& c : curves) {
    if (c.start.empty()) continue;
    // Start values and fixed flags come from the same curve, and those of later curves are
    // ignored. `held` takes the whole start vector, indexed like `fixed`. When nothing is held,
    // `fixed` stays empty, which free_parameters reads as all free.
    a.options.start = c.start;
    if (std::find(c.fixed.begin(), c.fixed.end(), true) != c.fixed.end()) {
      a.problem.fixed = c.fixed;
      a.problem.held = c.start;
    }
    break;
  }
  a.options.level = args.level;
  // The programs fit one curve; a joint fit has no programs' result to show beside it.
  a.options.programs_result = curves.size() == 1;
  a.problem.curves.reserve(curves.size());
  for (const LoadedCurve& c : curves) a.problem.curves.push_back(c.curve);
  // Has to follow the steps above: the count depends on the shared flags, the fixed flags and the
  // curves already in the problem.
  check_enough_observations(a.problem, files);
  a.units = units_of(args, curves, files);
}

}  // namespace

Assembly assemble(const FitArgs& args, std::vector<LoadedCurve> curves, std::vector<std::string> files,
                  const analysis::ModelInfo* model) {
  if (curves.empty()) throw InputError(files.empty() ? "kinetics" : files.front(), 0, 0, "no curve to fit");
  const analysis::ModelInfo& chosen = model ? *model : model_of_curves(args, curves, files);
  for (size_t i = 0; i < curves.size(); ++i) {
    // With no override, model_of_curves has already made sure that the models agree, so this
    // changes a curve only when the caller passes `model`.
    if (curves[i].model != &chosen) adapt_curve(curves[i], chosen, files[i]);
  }
  Assembly a;
  fill_problem(a, args, curves, files, chosen);
  // Moved only after fill_problem, which reads both vectors through spans.
  a.curves = std::move(curves);
  a.files = std::move(files);
  return a;
}

Assembly assemble_curve(const FitArgs& args, const LoadedCurve& curve, const std::string& file,
                        const analysis::ModelInfo& model) {
  // Adapting writes to the curve and this one is const, so a curve of another model goes through
  // assemble, which works on its own copy.
  if (curve.model != &model) return assemble(args, {curve}, {file}, &model);
  Assembly a;
  fill_problem(a, args, std::span(&curve, 1), std::span(&file, 1), model);
  return a;
}

DataUnits units_of(const FitArgs& args, std::span<const LoadedCurve> curves, std::span<const std::string> files) {
  DataUnits units;
  if (!args.input.conc_unit.empty()) {
    units.conc = args.input.conc_unit;
  } else {
    // `named` is the index of the first curve that names a unit; curves.size() stands for none so
    // far. Curves with "", "mg/L" and "mg/L" leave it at 1 and the results in mg/L. The names are
    // compared as exact text.
    size_t named = curves.size();
    for (size_t i = 0; i < curves.size(); ++i) {
      if (curves[i].conc_unit.empty()) continue;
      if (named < curves.size() && curves[i].conc_unit != curves[named].conc_unit)
        throw InputError(files[i], 0, 0,
                         fmt::format("gives concentrations in {}, but {} in {}: give --conc-unit for them all",
                                     curves[i].conc_unit, files[named], curves[named].conc_unit));
      if (named == curves.size()) named = i;
    }
    if (named < curves.size()) units.conc = curves[named].conc_unit;
  }
  if (std::optional<TimeUnit> t = parse_time_unit(args.rate_time)) {
    units.time = *t;
  } else if (!curves.empty()) {
    auto unit = [](const LoadedCurve& c) { return c.programs_file ? TimeUnit::h : c.time_unit; };
    units.time = unit(curves.front());
    // Once two units differ the result is hours and stays so, since a later mismatch can only set
    // hours again: min, s, min ends as h.
    for (const LoadedCurve& c : curves)
      if (unit(c) != units.time) units.time = TimeUnit::h;
  }
  return units;
}

Assembly assemble_files(const FitArgs& args, const std::vector<std::string>& files) {
  // The loaded list of files is passed on, not the argument, because one file may give several
  // curves and assemble needs one file name per curve.
  FileCurves loaded = load_files(files, args.input);
  return assemble(args, std::move(loaded.curves), std::move(loaded.files));
}

}  // namespace kin::cli
