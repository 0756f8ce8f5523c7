/*
 * Assembles the data of a figure from the observed curves, an optional fit and an optional set of
 * reported parameters. fit_figure() picks each curve's parameters, has model_line() compute the
 * smooth line and the residuals, and then adds residual flags, title and notes. The model is
 * evaluated in hours, and times are converted to the data's unit only afterwards. The fit's values
 * are converted before they are put into words, so text and axes agree.
 */
#include "plot/plot_build.hpp"

#include <fmt/format.h>

#include <stdexcept>

#include "output/result_text.hpp"
#include "output/text_table.hpp"

namespace kin::cli {
namespace {

// A curve's label as a picture shows it: the file's name without its folder.
std::string short_label(const std::string& label) {
  const size_t slash = label.rfind('/');
  return slash == std::string::npos ? label : label.substr(slash + 1);
}

// "NAME[folder/file.csv]" shown as "NAME[file.csv]".
std::string short_name(const std::string& name) {
  const size_t open = name.find('[');
  // An empty name leaves at the first test, before back() could be called on it.
  if (open == std::string::npos || name.back() != ']') return name;
  // For "K[run/a.csv]" the bracket is at 1 and the size is 12, so 9 characters, "run/a.csv", are
  // shortened and the result is "K[a.csv]".
  return name.substr(0, open + 1) + short_label(name.substr(open + 1, name.size() - open - 2)) + "]";
}

// Items joined by ", " on lines of at most about `width` characters.
std::string wrapped(const std::string& head, const std::vector<std::string>& items, size_t width = 110) {
  std::string text = head, line = head;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string piece = items[i] + (i + 1 < items.size() ? "," : "");
    // Breaks only once the line is longer than the head, so the first item stays beside the head
    // however long it is. With a head of 10 and pieces of 50, the line reaches 61, and the next
    // piece would make 112, so it moves to a new line.
    if (line.size() + piece.size() + 1 > width && line.size() > head.size()) {
      text += "\n";
      line.clear();
    } else if (!line.empty()) {
      text += " ";
      line += " ";
    }
    text += piece;
    line += piece;
  }
  return text;
}

// A program's parameters (per hour, as its report holds them) in the data's units.
std::string parameter_text(const analysis::ModelInfo& model, const std::vector<double>& values, const DataUnits& units) {
  // Stops at the shortest of the three lists. The factor and the shown unit both come from the
  // same model unit, so number and unit stay in step.
  std::string text;
  for (size_t i = 0; i < model.parameters.size() && i < values.size() && i < model.units.size(); ++i)
    text += fmt::format("{}{} = {:.4g} {}", i ? ", " : "", model.parameters[i],
                        values[i] * factor_in(model.units[i], units), unit_in(model.units[i], units));
  return text;
}

// A line's times, computed in hours, in the data's time unit.
void in_time_unit(std::vector<double>& t, const DataUnits& units) {
  for (double& v : t) v = time_in(v, units);
}

// Every "NAME[folder/file.csv:col]" of an expression shown with the file's name alone.
std::string short_names(const std::string& expression) {
  std::string out;
  size_t pos = 0;
  while (pos < expression.size()) {
    const size_t open = expression.find('[', pos), close = expression.find(']', open);
    // An unmatched bracket ends the loop, and the rest of the expression is copied unchanged.
    if (open == std::string::npos || close == std::string::npos) break;
    out += expression.substr(pos, open + 1 - pos) + short_label(expression.substr(open + 1, close - open - 1)) + "]";
    pos = close + 1;
  }
  return out + expression.substr(std::min(pos, expression.size()));
}

std::vector<std::string> undetermined_notes(const analysis::Result& result) {
  std::vector<std::string> notes;
  for (const analysis::ParameterResult& p : result.parameters) {
    // A parameter held fixed was not estimated, so it gets no note.
    if (p.fixed || p.verdict == analysis::Verdict::determined) continue;
    notes.push_back(fmt::format("{} is {} by these data", short_name(p.name),
                                p.verdict == analysis::Verdict::one_sided ? "bounded on one side only" : "not determined"));
  }
  const std::vector<FixedByData> determined = fixed_by_data(result);
  // What is determined is listed only as a counterpart to something that is not; a fully
  // determined fit gets no notes.
  if (!notes.empty() && !determined.empty()) {
    std::string only;
    for (const FixedByData& f : determined)
      only += fmt::format("{}{} = {:.4g} {}", only.empty() ? "" : ", ", short_names(f.expression), f.value, f.unit);
    notes.push_back("determined: " + only);
  }
  return notes;
}

std::vector<std::string> fit_parameter_items(const analysis::Result& result) {
  std::vector<std::string> items;
  for (const analysis::ParameterResult& p : result.parameters) {
    // An estimate that ran off to a limit is shown by its direction, without digits or unit.
    if (p.limit != analysis::Limit::none)
      items.push_back(fmt::format("{} {}", short_name(p.name), estimate_text(p.value, p.limit)));
    else
      items.push_back(fmt::format("{} = {:.4g} {}", short_name(p.name), p.value, p.unit));
  }
  return items;
}

}  // namespace

// Spreads the points evenly from 0 to the curve's last time, or to 1 for an empty curve: an end of
// 10 with 5 points gives 0, 2.5, 5, 7.5 and 10. At least 2 points are needed, because the spacing
// divides by points - 1.
PlotLine model_line(const analysis::ModelInfo& model, std::span<const double> parameters, const analysis::Curve& curve,
                    int points) {
  PlotLine line;
  const double end = curve.t.empty() ? 1 : curve.t.back();
  for (int i = 0; i < points; ++i) line.t.push_back(end * i / (points - 1));
  line.c = analysis::concentrations(model, parameters, curve.s0, curve.second, line.t);
  // Residuals need the model at the observed times, not on the even grid. They are observed minus
  // computed, so a positive one lies above the line.
  const std::vector<double> at = analysis::concentrations(model, parameters, curve.s0, curve.second, curve.t);
  for (size_t k = 0; k < curve.c.size() && k < at.size(); ++k) line.residual.push_back(curve.c[k] - at[k]);
  return line;
}

// Gives the values in the model's parameter order. A parameter named for this curve, "K[label]",
// wins over a shared "K" in whichever order the two appear. The label must be the full one, as the
// shortened one would not match.
std::vector<double> curve_parameters(const analysis::Result& result, const analysis::ModelInfo& model,
                                     const std::string& label) {
  std::vector<double> values;
  for (const std::string& name : model.parameters) {
    const analysis::ParameterResult* found = nullptr;
    for (const analysis::ParameterResult& p : result.parameters) {
      if (p.name == name + "[" + label + "]") found = &p;
      if (p.name == name && !found) found = &p;
    }
    if (!found) throw std::runtime_error("the fit has no value of " + name);
    values.push_back(found->value);
  }
  return values;
}

Figure fit_figure(const analysis::ModelInfo& model, const std::vector<analysis::Curve>& curves,
                  const PlotSources& given, const FigureOptions& options) {
  Figure f;
  const DataUnits& units = options.units;
  f.x_label = fmt::format("time ({})", to_string(units.time));
  f.y_label = fmt::format("substrate ({})", units.conc);
  f.residual_label = fmt::format("residual ({})", units.conc);
  f.y_from_zero = options.y_from_zero;
  // A copy, so that a failed fit can be dropped here and the tests of sources.fit below all skip
  // it.
  PlotSources sources = given;
  // A fit that failed has no optimum to draw: the observations alone, and why.
  if (sources.fit && sources.fit->parameters.empty()) {
    f.notes.push_back(fmt::format("{}: the fit failed ({})", model.name, sources.fit->message));
    sources.fit = nullptr;
  }
  f.log_y = options.log_y;
  for (const analysis::Curve& curve : curves) {
    PlotCurve pc;
    pc.label = short_label(curve.label);
    pc.t = curve.t;
    pc.c = curve.c;
    pc.s0 = curve.s0;
    // Computed from the original curve, whose times are in hours; pc.t is converted only after
    // both lines are done.
    if (sources.fit) pc.fit = model_line(model, curve_parameters(*sources.fit, model, curve.label), curve);
    if (sources.report) pc.report = model_line(model, *sources.report, curve);
    in_time_unit(pc.t, units);
    for (std::optional<PlotLine>* line : {&pc.fit, &pc.report})
      if (*line) in_time_unit((*line)->t, units);
    f.curves.push_back(std::move(pc));
  }
  if (sources.fit)
    for (size_t k = 0; k < f.curves.size() && k < sources.fit->curves.size(); ++k) {
      const analysis::CurveResult& r = sources.fit->curves[k];
      const std::string who = f.curves.size() > 1 ? f.curves[k].label + ": " : "";
      if (r.one_sided()) {
        f.curves[k].residuals_run = true;
        f.curves[k].residual_note = fmt::format("{}every residual {}: the curve misses the data", who,
                                                r.positive ? "positive" : "negative");
      }
      // A missing p value also ends here and leaves a one-sided note in place; a p below 0.05
      // replaces that note.
      if (!(r.runs_p && *r.runs_p < 0.05)) continue;
      f.curves[k].residuals_run = true;
      f.curves[k].residual_note = fmt::format("{}{} runs in {} residuals (runs test p = {}): the law misses a trend",
                                              who, r.runs, r.positive + r.negative, sig(r.runs_p, 2));
    }
  if (sources.fit) {
    const analysis::Result shown = result_in(*sources.fit, model, units);
    f.title = wrapped(fmt::format("{}:", model.name), fit_parameter_items(shown));
    f.notes = undetermined_notes(shown);
  }
  if (sources.report) {
    const std::string report =
        fmt::format("{}: {}", sources.report_name, parameter_text(model, *sources.report, units));
    // Beside a fit, the title belongs to the optimum, and the report becomes the first note;
    // alone, it takes the title.
    if (sources.fit)
      f.notes.insert(f.notes.begin(), "dashed: " + report);
    else
      f.title = fmt::format("{} ({})", report, model.name);
  }
  // Reached with an empty title only when there is neither a usable fit nor a report.
  if (f.title.empty()) f.title = fmt::format("{}: no fit", model.name);
  return f;
}

}  // namespace kin::cli
