/*
 * Builds the plain-text report of a fit: a heading, the optimum, tables, then sentences that say
 * what the data determine and what to measure or try next. text_report converts the fit to the
 * data's units once, and the sections are made from that converted result and the assembly. A
 * section with nothing to say returns an empty string or list, so the pieces are simply joined.
 * The table of combinations and the advice share one rule for what counts as determined, which
 * keeps them from contradicting each other.
 */
#include "output/result_text.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "output/result_json.hpp"
#include "output/text_table.hpp"

namespace kin::cli {
namespace {

using analysis::Verdict;

// "KS[A8.csv]" is KS of one curve of a joint fit.
std::string base_name(const std::string& name) { return name.substr(0, name.find('[')); }

// Three items give "A, B and C", two give "A and B", one stands alone and none gives an empty
// string.
std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

// An end without a value prints as a word, so an interval with neither bound reads "[open, open]".
std::string interval_text(const analysis::Interval& interval) {
  return fmt::format("[{}, {}]", interval.lower ? sig(interval.lower) : "open",
                     interval.upper ? sig(interval.upper) : "open");
}

// "VM/(1 + CI/KU) (apparent VM)", or the product itself.
std::string combination_name(const analysis::Combination& c) {
  return c.name.empty() ? c.expression : c.expression + " (" + c.name + ")";
}

// The g format drops trailing zeros: 0.95 gives "95%" and 0.995 gives "99.5%".
std::string percent(double level) { return fmt::format("{:g}%", level * 100); }

std::string header(const analysis::Result& result, const Assembly& a) {
  const analysis::ModelInfo& model = *a.problem.model;
  const std::string program = model.program.empty() ? "" : fmt::format(" ({})", model.program);
  std::string text = fmt::format("{}{} fitted to {}\n", model.name, program, files_text(a));
  for (size_t i = 0; i < a.curves.size(); ++i) {
    const analysis::Curve& c = a.curves[i].curve;
    std::string second =
        model.second.empty() ? "" : fmt::format(", {} = {} {}", model.second, sig(c.second, 6), a.units.conc);
    text += fmt::format("  curve {}: {} observations, S0 = {} {} from {}{}\n", c.label, c.t.size(), sig(c.s0, 6),
                        a.units.conc, a.curves[i].s0_source, second);
  }
  text += fmt::format("  n = {} observations, p = {} free parameters, weighting {}, level {}\n", result.n, result.p,
                      a.problem.weighting == analysis::Weighting::bisquare ? "bisquare" : "none",
                      percent(a.options.level));
  return text;
}

// A bisquare fit minimises the weighted sum, and its AICc is no likelihood's: both said.
std::string optimum(const analysis::Result& result, const analysis::ModelInfo& model, analysis::Weighting weighting) {
  std::string text;
  if (weighting == analysis::Weighting::bisquare) {
    text = fmt::format("\nOptimum (bisquare-weighted sum of squares): WSS = {}, AICc = {} (of the weighted sum, not a "
                       "likelihood: a rough guide only), {}\n",
                       sig(result.rss, 7), sig(result.aicc, 6), analysis::to_string(result.termination));
    text += "  standard errors and intervals: weighted least squares with the weights held at the optimum's\n";
  } else {
    text = fmt::format("\nOptimum (least squares): RSS = {}, AICc = {}, {}\n", sig(result.rss, 7),
                       sig(result.aicc, 6), analysis::to_string(result.termination));
  }
  if (!result.message.empty()) text += fmt::format("  {}\n", result.message);
  if (!result.programs) return text;
  const char* sum_name = weighting == analysis::Weighting::bisquare ? "WSS" : "RSS";
  const analysis::ProgramsResult& pr = *result.programs;
  std::vector<std::string> values;
  for (size_t i = 0; i < pr.parameters.size() && i < model.parameters.size(); ++i) {
    values.push_back(fmt::format("{} = {}", model.parameters[i], sig(pr.parameters[i])));
  }
  // Against an optimum that fits (all but) exactly, a percentage says nothing.
  bool exact = !(result.rss > 1e-12 * pr.rss);
  // With 2.0 from the simplex, an optimum of 1e-13 is under 1e-12 * 2.0 = 2e-12 and counts as
  // exact; so do two zeros, where a ratio has no meaning.
  std::string excess = exact ? "the optimum fits the data exactly"
                             : fmt::format("its {} is {}% above the optimum", sum_name, sig(result.rss_excess_percent, 3));
  text += fmt::format("{}'s own simplex: {}, {} = {}, {}; {}\n", model.program, listed(values), sum_name, sig(pr.rss, 7),
                      analysis::to_string(pr.termination), excess);
  return text;
}

std::string parameter_table(const analysis::Result& result, double level) {
  std::vector<std::vector<std::string>> rows = {
      {"parameter", "value", "unit", "SE", percent(level) + " profile", "at RSSCRIT", "verdict"}};
  for (const analysis::ParameterResult& p : result.parameters) {
    // A held parameter was not estimated, so its row has dashes in place of error and intervals;
    // it still fills seven cells to match the heading.
    if (p.fixed) {
      rows.push_back({p.name, sig(p.value), p.unit, "-", "-", "-", "held fixed"});
      continue;
    }
    rows.push_back({p.name, estimate_text(p.value, p.limit), p.unit, sig(p.se, 3), interval_text(p.profile),
                    interval_text(p.profile_rsscrit), std::string(analysis::to_string(p.verdict))});
  }
  return "\n" + aligned(rows);
}

std::string correlation_table(const analysis::Result& result) {
  // One parameter correlates with nothing but itself, so a matrix of fewer than two rows prints
  // nothing.
  if (result.correlation.size() < 2) return "";
  std::vector<std::vector<std::string>> rows(1, {"correlation"});
  // The matrix runs over every parameter, or (from an older analysis) over the free ones.
  std::vector<std::string> free;
  for (const auto& p : result.parameters) {
    // With three parameters, one of them held, a matrix of three rows takes all three names and
    // one of two rows the two free names; the equal sizes are what tells the cases apart.
    if (!p.fixed || result.correlation.size() == result.parameters.size()) free.push_back(p.name);
  }
  for (size_t i = 0; i < result.correlation.size(); ++i) {
    std::string name = i < free.size() ? free[i] : std::to_string(i + 1);
    rows[0].push_back(name);
    std::vector<std::string> row = {name};
    for (const auto& cell : result.correlation[i]) row.push_back(cell ? fmt::format("{:.3f}", *cell) : "-");
    rows.push_back(row);
  }
  return "\n" + aligned(rows);
}

// Where every parameter is determined, the combinations only repeat them.
std::string combination_list(const analysis::Result& result) {
  bool open = std::any_of(result.parameters.begin(), result.parameters.end(), [](const analysis::ParameterResult& p) {
    return !p.fixed && p.verdict != Verdict::determined;
  });
  const std::vector<const analysis::Combination*> determined = determined_combinations(result);
  // The list needs both: something determined to print, and at least one free parameter that is
  // not determined.
  if (determined.empty() || !open) return "";
  std::vector<std::vector<std::string>> rows = {{"combination", "value", "unit", "interval"}};
  for (const analysis::Combination* c : determined) {
    rows.push_back({combination_name(*c), sig(c->value), c->unit, interval_text(c->interval)});
  }
  return "\nCombinations the data determine:\n" + aligned(rows);
}

std::string curve_table(const analysis::Result& result) {
  // A single curve's count, S0 and sum already stand in the sections above.
  if (result.curves.size() < 2) return "";
  std::vector<std::vector<std::string>> rows = {{"curve", "n", "RSS", "S0"}};
  for (const auto& c : result.curves) rows.push_back({c.label, std::to_string(c.n), sig(c.rss, 6), sig(c.s0, 6)});
  return "\n" + aligned(rows);
}

// Whether the fit has a curve without inhibitor among its curves.
bool has_control(const analysis::Result& result) {
  // The test is for exactly 0, so a curve at a very small inhibitor concentration is no control.
  return std::any_of(result.curves.begin(), result.curves.end(),
                     [](const analysis::CurveResult& c) { return c.second == 0; });
}

// Whether the fit already has curves at more than one starting concentration.
bool several_s0(const analysis::Result& result) {
  // Each S0 is compared with the first curve's, exactly: 10 and 10 give false, 10 and 20 true.
  // Without curves the lambda never runs, so front() is not called on an empty list.
  return std::any_of(result.curves.begin(), result.curves.end(),
                     [&](const analysis::CurveResult& c) { return c.s0 != result.curves.front().s0; });
}

// Picks one suggestion, and the first rule that matches wins. The loop goes through the open
// parameters in order, looking for those with advice of their own; the general cases come after
// it. open must not be empty: all_of is true of an empty list, and front() would then have nothing
// to return.
std::string what_to_measure(const std::vector<const analysis::ParameterResult*>& open, const analysis::ModelInfo& model,
                            const analysis::Result& result) {
  for (const auto* p : open) {
    std::string name = base_name(p->name);
    // base_name has dropped the curve's label, so KS[A8.csv] of a joint fit is matched as KS. Only
    // the model's first parameter leads to the advice on inhibitor curves.
    if (model.second == "CI" && name == model.parameters.front()) {
      if (has_control(result))
        return "Fit curves at several inhibitor concentrations jointly with the control, or measure to higher "
               "conversion.";
      return "Fit a control curve without inhibitor (CI = 0) jointly with this one, or curves at several "
             "inhibitor concentrations.";
    }
    if (name == "KI") {
      if (several_s0(result)) return "Measure at starting concentrations well above KM, where substrate inhibition shows.";
      return "Measure at starting concentrations well above KM, where substrate inhibition shows, or fit "
             "several starting concentrations jointly.";
    }
  }
  // Bounded above only: the constant is small, and shows only where the substrate is as low.
  bool all_small = std::all_of(open.begin(), open.end(), [](const analysis::ParameterResult* p) {
    return p->verdict == Verdict::one_sided && !p->profile.lower && p->profile.upper;
  });
  if (all_small) {
    return fmt::format("Measure more often late in the run, where the substrate falls to the order of {}.",
                       base_name(open.front()->name));
  }
  if (several_s0(result)) return "Measure to higher conversion, or add curves at higher starting concentrations.";
  return "Measure to higher conversion, or fit several starting concentrations jointly.";
}

std::string one_sided_sentence(const analysis::ParameterResult& p, double level) {
  std::string unit = p.unit.empty() ? "" : " " + unit_words(p.unit);
  // The lower end is tested first and the upper one is taken otherwise, without a test of its own;
  // advice calls this for the one_sided verdict.
  std::string bound = p.profile.lower ? fmt::format("{} > {}{}", p.name, sig(p.profile.lower, 3), unit)
                                      : fmt::format("{} < {}{}", p.name, sig(p.profile.upper, 3), unit);
  return fmt::format("{} is bounded on one side only: {} at the {} level.", p.name, bound, percent(level));
}

// Estimates that ran off, grouped by what the law became: "KS -> infinity and Umax ->
// infinity: the curve is first order in the substrate."
std::vector<std::string> limit_sentences(const analysis::Result& result) {
  // words[i] is a limiting phrase and names[i] the estimates that share it: the two lists grow
  // together, and the linear search keeps the phrases in order of first appearance.
  std::vector<std::string> words;
  std::vector<std::vector<std::string>> names;
  for (const auto& p : result.parameters) {
    if (p.fixed || p.limit == analysis::Limit::none) continue;
    const auto at = std::find(words.begin(), words.end(), p.limiting);
    const std::string item = p.name + " " + estimate_text(p.value, p.limit);
    if (at == words.end()) {
      words.push_back(p.limiting);
      names.push_back({item});
    } else {
      names[at - words.begin()].push_back(item);
    }
  }
  std::vector<std::string> sentences;
  for (size_t i = 0; i < words.size(); ++i) {
    sentences.push_back(fmt::format("{}: {}.", listed(names[i]), words[i]));
  }
  return sentences;
}

// Where a standard error would mislead: none printed (and why), or one printed that the
// profile interval contradicts.
std::vector<std::string> se_sentences(const analysis::Result& result) {
  std::vector<std::string> sentences, unfair;
  for (const auto& p : result.parameters) {
    if (p.fixed || p.limit != analysis::Limit::none) continue;
    // A parameter that is not determined is left out here, as advice names it in a sentence of its
    // own.
    if (!p.se && p.verdict != Verdict::not_determined && !p.se_reason.empty())
      sentences.push_back(fmt::format("{} has no standard error: {}; its profile interval says what the data allow.",
                                      p.name, p.se_reason));
    if (p.se && !p.se_fair) unfair.push_back(p.name);
  }
  if (!unfair.empty()) {
    // One name gives "The standard error of KS is not a fair summary: its profile interval is
    // ..."; two give "The standard errors of KS and VM are not a fair summary: their profile
    // intervals are ...". The arguments must keep the order of the braces.
    const bool one = unfair.size() == 1;
    sentences.push_back(fmt::format("The standard error{} of {} {} not a fair summary: {} profile interval{} {} far "
                                    "from symmetric about the estimate{}; read the interval{} instead.",
                                    one ? "" : "s", listed(unfair), one ? "is" : "are", one ? "its" : "their",
                                    one ? "" : "s", one ? "is" : "are", one ? "" : "s", one ? "" : "s"));
  }
  return sentences;
}

}  // namespace

// Keeps the combinations with both interval ends, as pointers into result.combinations: they hold
// only while result lives and that list is unchanged. The report's table, fixed_by_data and advice
// draw on this list, so a change of the rule shows in all three.
std::vector<const analysis::Combination*> determined_combinations(const analysis::Result& result) {
  std::vector<const analysis::Combination*> out;
  for (const analysis::Combination& c : result.combinations) {
    if (!c.interval.lower || !c.interval.upper) continue;
    // A combination whose expression is just the name of a free parameter is dropped if that
    // parameter is not determined; otherwise the report could call KS open in one place and
    // determined in another.
    const bool open_alone = std::any_of(result.parameters.begin(), result.parameters.end(), [&](const auto& p) {
      return p.name == c.expression && !p.fixed && p.verdict != Verdict::determined;
    });
    if (!open_alone) out.push_back(&c);
  }
  return out;
}

std::vector<FixedByData> fixed_by_data(const analysis::Result& result) {
  std::vector<FixedByData> out;
  for (const analysis::ParameterResult& p : result.parameters)
    if (!p.fixed && p.verdict == Verdict::determined && p.limit == analysis::Limit::none)
      out.push_back({p.name, p.unit, "", p.value});
  for (const analysis::Combination* c : determined_combinations(result)) {
    // A combination of one parameter alone has that parameter's name as its expression: with VM
    // already listed, the combination VM is skipped. As out grows in the loop, a second
    // combination with the same expression is skipped too.
    const bool repeats = std::any_of(out.begin(), out.end(), [&](const FixedByData& f) { return f.expression == c->expression; });
    if (!repeats) out.push_back({c->expression, c->unit, c->name, c->value});
  }
  return out;
}

// Builds the sentences in order: convergence, limits, standard errors, bounds on one side, then
// what is open and what to measure. Two returns cut it short: when nothing was fitted, and when
// nothing is left open.
std::vector<std::string> advice(const analysis::Result& result, const analysis::ModelInfo& model, double level) {
  std::vector<std::string> sentences;
  // Held values are no fit: there is nothing the data determined.
  if (result.termination == analysis::Termination::converged && !result.parameters.empty() &&
      std::all_of(result.parameters.begin(), result.parameters.end(), [](const auto& p) { return p.fixed; })) {
    // all_of is true of an empty list, hence the empty test above. A result that did not converge
    // skips this branch, so its failure is still told.
    sentences.push_back("Nothing was fitted: every parameter is held at its value, and the RSS is that of the held "
                        "values. Leave one free (a positive start value) to fit it.");
    return sentences;
  }
  if (result.termination != analysis::Termination::converged) {
    sentences.push_back(fmt::format("The optimiser did not converge ({}){}; the figures are those of the last point "
                                    "it reached.",
                                    analysis::to_string(result.termination),
                                    result.message.empty() ? "" : ": " + result.message));
  }
  for (std::string& s : limit_sentences(result)) sentences.push_back(std::move(s));
  for (std::string& s : se_sentences(result)) sentences.push_back(std::move(s));
  // Parameters the data leave open, wholly or on one side.
  std::vector<const analysis::ParameterResult*> open;
  std::vector<std::string> undetermined;
  for (const auto& p : result.parameters) {
    // open takes one_sided and not_determined alike and decides whether a measurement is
    // suggested; undetermined holds the second kind for the wording of the verdict. The pointers
    // lead into result.parameters.
    if (p.fixed || p.verdict == Verdict::determined) continue;
    open.push_back(&p);
    if (p.verdict == Verdict::one_sided) sentences.push_back(one_sided_sentence(p, level));
    if (p.verdict == Verdict::not_determined) undetermined.push_back(p.name);
  }
  if (open.empty()) {
    bool held = std::any_of(result.parameters.begin(), result.parameters.end(),
                            [](const analysis::ParameterResult& p) { return p.fixed; });
    // The word "free" is added when some parameter is held, since the claim does not cover the
    // held ones.
    sentences.push_back(fmt::format("Every {}parameter is determined by these data at the {} level.",
                                    held ? "free " : "", percent(level)));
    return sentences;
  }
  auto in_words = [](const std::string& expression, double value, const std::string& unit, const std::string& name) {
    return fmt::format("{} = {}{}{}", expression, sig(value, 3), unit.empty() ? "" : " " + unit_words(unit),
                       name.empty() ? "" : " (the " + name + ")");
  };
  std::string verdict;
  if (!undetermined.empty()) {
    // "only" names everything the data fix: the determined parameters among them.
    std::vector<std::string> only_these;
    // With VM and KM undetermined and VM/KM fixed at 0.42 without a unit, the verdict reads "VM
    // and KM are not determined by these data; only VM/KM = 0.42 is."
    for (const FixedByData& f : fixed_by_data(result)) only_these.push_back(in_words(f.expression, f.value, f.unit, f.name));
    std::string only = only_these.empty() ? "." : fmt::format("; only {} {}.", listed(only_these),
                                                              only_these.size() == 1 ? "is" : "are");
    verdict = fmt::format("{} {} not determined by these data{}", listed(undetermined),
                          undetermined.size() == 1 ? "is" : "are", only);
  } else {
    // Reached when the open parameters are bounded on one side and none is undetermined. Without
    // combinations verdict stays empty, and the suggestion below stands alone.
    std::vector<std::string> combinations;
    for (const analysis::Combination* c : determined_combinations(result))
      combinations.push_back(in_words(c->expression, c->value, c->unit, c->name));
    if (!combinations.empty()) verdict = fmt::format("The data determine {}.", listed(combinations));
  }
  sentences.push_back((verdict.empty() ? "" : verdict + " ") + what_to_measure(open, model, result));
  return sentences;
}

// A sentence for each curve whose residuals run in long stretches (the runs test at 5%),
// and the laws to try; the lack-of-fit test where replicates give one.
std::vector<std::string> residual_sentences(const analysis::Result& result, const analysis::ModelInfo& model) {
  std::vector<std::string> sentences;
  bool flagged = false;
  for (const auto& c : result.curves) {
    if (c.one_sided()) {
      flagged = true;
      sentences.push_back(fmt::format("The residuals of {} all have one sign ({} of {} {}): the curve runs to one "
                                      "side of every observation; its S0 ({}) or the law misses the data.",
                                      c.label, c.positive + c.negative, c.positive + c.negative,
                                      c.positive ? "positive" : "negative", sig(c.s0, 6)));
    }
    // The negated form skips a curve without a p value as well as one at 0.05 or above: 0.03 is
    // reported, 0.05 is not.
    if (!(c.runs_p && *c.runs_p < 0.05)) continue;
    flagged = true;
    sentences.push_back(fmt::format("The residuals of {} run in long stretches ({} runs in {}, p = {}): the law "
                                    "misses a trend in this curve.",
                                    c.label, c.runs, c.positive + c.negative, sig(c.runs_p, 2)));
  }
  if (flagged) {
    std::string laws;
    if (model.kind == analysis::ModelKind::enzyme) {
      // The list opens with the model just fitted and adds the others of its kind that have nests
      // set and no second quantity. Commas without spaces keep it one argument on the command
      // line. For other kinds laws stays empty and the bare command is suggested.
      laws = std::string(model.name);
      for (const analysis::ModelInfo& m : analysis::models())
        if (m.kind == model.kind && m.nests && m.second.empty() && m.id != model.id) laws += "," + std::string(m.name);
    }
    sentences.push_back(laws.empty() ? "Try `kinetics compare` on these curves."
                                     : fmt::format("Try `kinetics compare --models {}` on these curves.", laws));
  }
  if (const auto& lf = result.lack_of_fit) {
    // A p value below 0.05 ends the sentence with a verdict; otherwise a full stop closes it and
    // nothing is claimed.
    sentences.push_back(fmt::format(
        "Lack of fit against the replicates ({} set{} of replicate curves): F = {} on {} and {} degrees of freedom, "
        "p = {}{}",
        lf->groups, lf->groups == 1 ? "" : "s", sig(lf->F, 4), lf->lack_df, lf->pure_df, sig(lf->p_value, 2),
        lf->p_value < 0.05 ? ": the law misses what the replicates agree on." : "."));
  }
  return sentences;
}

std::string text_report(const analysis::Result& fitted, const Assembly& a) {
  const analysis::ModelInfo& model = *a.problem.model;
  const analysis::Result result = result_in(fitted, model, a.units);
  // Each optional table brings its own leading newline or is an empty string, so a section left
  // out leaves no gap; the last newline sets the sentences apart.
  std::string text = header(result, a) + optimum(result, model, a.problem.weighting) + parameter_table(result, a.options.level) +
                     correlation_table(result) + combination_list(result) + curve_table(result) + "\n";
  for (const std::string& sentence : advice(result, model, a.options.level)) text += sentence + "\n";
  for (const std::string& sentence : residual_sentences(result, model)) text += sentence + "\n";
  return text;
}

}  // namespace kin::cli
