/*
 * Turns curve files into a ranked comparison of rate laws. The subcommand's callback loads the
 * curves and passes them to compare_curves, which picks the candidate laws, fits each to the same
 * curves and has compare() rank the fits. The outcome is written as a text report and as JSON,
 * both built from the same comparison. All laws in one comparison are of one kind, growth or
 * enzyme, and a mismatch is refused with an InputError before any fit starts.
 */
#include "commands/compare_command.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iostream>
#include <memory>

#include "commands/compare_models.hpp"
#include "input/curve_conditions.hpp"
#include "commands/exit_status.hpp"
#include "output/output_file.hpp"
#include "output/result_json.hpp"
#include "output/text_table.hpp"

namespace kin::cli {
namespace {

struct CompareCommand {
  FitArgs args;
  std::string models;
  std::vector<std::string> files;
  ResultOutputs outputs;
};

std::string kind_name(analysis::ModelKind kind) {
  return kind == analysis::ModelKind::growth ? "growth" : "enzyme";
}

std::string a_kind(analysis::ModelKind kind) {
  return kind == analysis::ModelKind::growth ? "a growth" : "an enzyme";
}

// Splits the --models text at commas, trims blanks and looks each name up. The laws come back in
// the order given, which is also the order kept between laws that fit equally.
std::vector<const analysis::ModelInfo*> named_models(const std::string& text) {
  std::vector<const analysis::ModelInfo*> chosen;
  size_t begin = 0;
  // With <= the empty name after a trailing comma is looked up too: for "a," the second pass
  // begins at 2, the text's size, and takes "".
  while (begin <= text.size()) {
    // The last name has no comma after it: npos becomes the text's size, so begin then moves past
    // the size and the loop ends.
    size_t end = std::min(text.find(',', begin), text.size());
    std::string name = text.substr(begin, end - begin);
    // A name of blanks only gives npos here and is erased whole; the next line then gets npos + 1,
    // which is 0, and erases nothing more.
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    const analysis::ModelInfo* model = analysis::find_model(name);
    if (!model) throw InputError("--models", 0, 0, fmt::format("no model \"{}\" (kinetics models lists them)", name));
    // Comparing with the first law is enough, since those already chosen have its kind.
    if (!chosen.empty() && model->kind != chosen.front()->kind) {
      throw InputError("--models", 0, 0,
                       fmt::format("{} is {} law and {} {} law: compare laws of one kind", chosen.front()->name,
                                   a_kind(chosen.front()->kind), model->name, a_kind(model->kind)));
    }
    // A law named twice is kept once; otherwise it would be ranked against itself and share its
    // Akaike weight with its double.
    if (std::find(chosen.begin(), chosen.end(), model) == chosen.end()) chosen.push_back(model);
    begin = end + 1;
  }
  return chosen;
}

// The data's kind: a data file's program says it; for a CSV an X0 (--x0 or "# x0 =") makes it growth.
analysis::ModelKind kind_of(const std::vector<LoadedCurve>& curves, const std::vector<std::string>& files) {
  const LoadedCurve* known = nullptr;
  size_t known_index = 0;
  for (size_t i = 0; i < curves.size(); ++i) {
    // A curve without a model neither sets the kind nor contradicts it.
    if (!curves[i].model) continue;
    if (known && known->model->kind != curves[i].model->kind) {
      throw InputError(files[i], 0, 0,
                       fmt::format("holds {} curve ({}), but {} {} curve ({}): compare curves of one kind",
                                   a_kind(curves[i].model->kind), curves[i].model->program, files[known_index],
                                   a_kind(known->model->kind), known->model->program));
    }
    // The index must be set while known is still null. If files[0] is a CSV without a model and
    // files[1] a data file, this stores 1; with the two lines swapped it would stay 0 and the
    // message above would name the wrong file.
    if (!known) known_index = i;
    if (!known) known = &curves[i];
  }
  if (known) return known->model->kind;
  // Reached only when no curve carries a model. One curve with an X0 is enough to make the whole
  // set growth.
  bool biomass = std::any_of(curves.begin(), curves.end(), [](const LoadedCurve& c) { return c.x0.has_value(); });
  return biomass ? analysis::ModelKind::growth : analysis::ModelKind::enzyme;
}

// Refuses a law whose kind differs from that of a curve's own model. Curves without a model pass,
// as nothing in them states a kind.
void check_kind(const std::vector<LoadedCurve>& curves, const std::vector<std::string>& files,
                const analysis::ModelInfo& model) {
  for (size_t i = 0; i < curves.size(); ++i) {
    if (curves[i].model && curves[i].model->kind != model.kind) {
      throw InputError(files[i], 0, 0,
                       fmt::format("holds {} curve ({}); {} is {} law", a_kind(curves[i].model->kind),
                                   curves[i].model->program, model.name, a_kind(model.kind)));
    }
  }
}

std::string table_text(const Comparison& c) {
  std::vector<std::vector<std::string>> rows = {
      {"rank", "model", "n", "p", "RSS", "AICc", "weight", "determined", "termination"}};
  // The rows follow the order of c.models, which compare() has already sorted by rank. A law
  // without a usable AICc has no weight and shows a dash.
  for (const auto& m : c.models) {
    rows.push_back({std::to_string(m.rank), std::string(m.assembly.problem.model->name), std::to_string(m.result.n),
                    std::to_string(m.result.p), sig(m.result.rss, 6), sig(m.result.aicc, 6),
                    m.akaike_weight ? fmt::format("{:.3f}", *m.akaike_weight) : "-",
                    fmt::format("{} of {}", m.determined, m.free),
                    std::string(analysis::to_string(m.result.termination))});
  }
  return aligned(rows);
}

std::string nested_text(const Comparison& c) {
  if (c.nested.empty()) return "\nNo pair of these laws is nested.\n";
  std::vector<std::vector<std::string>> rows = {{"simpler", "inside", "as", "F", "p-value"}};
  bool boundary = false;
  for (const auto& pair : c.nested) {
    rows.push_back({pair.simpler, pair.richer, pair.limit, sig(pair.test.F, 4),
                    sig(pair.test.p_value, 3) + (pair.test.boundary ? " *" : "")});
    // One starred pair is enough to print the footnote, and it is printed once however many pairs
    // carry the star.
    boundary = boundary || pair.test.boundary;
  }
  std::string text = "\nNested pairs, extra-sum-of-squares F test:\n" + aligned(rows);
  if (boundary)
    text += "* the simpler law lies on the edge of the richer one's parameters (kinact = 0, 1/KP = 0): in half the\n"
            "  fits without the effect the estimate lands on the edge, so F is referred to the mixture of 0 and\n"
            "  F(1, n-p), which halves the plain F test's p-value.\n";
  return text;
}

// The assembly `first` serves only to name the files in the heading; any law's would do, since all
// were assembled from the same files.
std::string report_text(const Comparison& c, const std::vector<Skipped>& skipped, const Assembly& first) {
  std::string text = fmt::format("Rate laws compared on {}, ranked by AICc\n", files_text(first));
  text += table_text(c) + nested_text(c);
  for (const auto& [a, b] : c.equal) {
    text += fmt::format("\n{} and {} fit these data equally well, with as many parameters: the data cannot tell "
                        "them apart.",
                        a, b);
  }
  if (!c.growth_note.empty()) text += "\n" + c.growth_note;
  for (const auto& m : c.models) {
    if (!m.mark.empty()) text += fmt::format("\n{}: {}.", m.assembly.problem.model->name, m.mark);
  }
  for (const auto& s : skipped) text += fmt::format("\nNot fitted: {}.", s.reason);
  return text + "\n";
}

void run_compare(const CompareCommand& command) {
  FileCurves loaded = load_files(command.files, command.args.input);
  std::vector<LoadedCurve> curves = std::move(loaded.curves);
  std::vector<std::string> files = std::move(loaded.files);
  if (curves.empty()) throw InputError(command.files.front(), 0, 0, "no curve to compare");
  const ComparedCurves compared = compare_curves(command.args, std::move(curves), std::move(files), command.models);
  // front() exists because compare_curves throws when no law could be fitted.
  const Assembly& first = compared.comparison.models.front().assembly;
  std::string report = report_text(compared.comparison, compared.skipped, first);
  // The result is delivered before the terminations are looked at, so a comparison with a fit that
  // stopped early is still written and only the exit status tells of it.
  deliver(command.outputs, comparison_json(compared).dump(2) + "\n", report);
  for (const auto& m : compared.comparison.models) {
    if (m.result.termination != analysis::Termination::converged) throw CLI::RuntimeError(EXIT_FIT_LIMIT);
  }
}

}  // namespace

// Works in two modes. Laws named by the caller must all suit the data, and the first that does not
// ends the comparison; laws chosen by kind may drop out one by one, each with its reason. `files`
// must not be empty and runs parallel to `curves`.
ComparedCurves compare_curves(const FitArgs& args, std::vector<LoadedCurve> curves, std::vector<std::string> files,
                              const std::string& models) {
  const bool named = !models.empty();
  std::vector<const analysis::ModelInfo*> candidates;
  if (named) {
    candidates = named_models(models);
    for (const auto* model : candidates) check_kind(curves, files, *model);
  } else {
    analysis::ModelKind kind = kind_of(curves, files);
    for (const auto& model : analysis::models()) {
      if (model.kind == kind) candidates.push_back(&model);
    }
  }

  std::vector<ComparedModel> fitted;
  ComparedCurves out;
  for (const auto* model : candidates) {
    ComparedModel m;
    try {
      // The curves are used again for the next law, so they must not be moved from here.
      m.assembly = assemble(args, curves, files, model);
    } catch (const InputError& e) {
      // A law the user did not name is left out when the data lack what it needs (CI).
      if (named) throw;
      out.skipped.push_back({std::string(model->name), e.message()});
      continue;
    }
    // Outside the try on purpose: only a failure to assemble counts as a law that does not apply,
    // while an error from the analysis itself ends the comparison.
    m.result = analysis::analyse(m.assembly.problem, m.assembly.options);
    fitted.push_back(std::move(m));
  }
  // Only laws chosen by kind can lead here, because a named law that cannot be assembled has
  // already thrown.
  if (fitted.empty()) throw InputError(files.front(), 0, 0, "no rate law applies to these data");
  out.comparison = compare(std::move(fitted));
  return out;
}

// Needs at least one law, as front() is read unchecked; compare_curves ensures that.
nlohmann::ordered_json comparison_json(const ComparedCurves& compared) {
  const Comparison& c = compared.comparison;
  const std::vector<Skipped>& skipped = compared.skipped;
  const Assembly& first = c.models.front().assembly;
  using json = nlohmann::ordered_json;
  // An ordered_json keeps its keys as inserted, so the order of the statements below is the order
  // in the output.
  json j;
  j["file"] = files_text(first);
  j["kind"] = kind_name(first.problem.model->kind);
  j["models"] = json::array();
  for (const auto& m : c.models) {
    // JSON has no infinity or NaN, so a value that is not finite is written as null, and so are a
    // missing weight and an empty mark.
    j["models"].push_back({{"rank", m.rank},
                           {"model", std::string(m.assembly.problem.model->name)},
                           {"n", m.result.n},
                           {"p", m.result.p},
                           {"rss", std::isfinite(m.result.rss) ? json(m.result.rss) : json(nullptr)},
                           {"aicc", std::isfinite(m.result.aicc) ? json(m.result.aicc) : json(nullptr)},
                           {"akaike_weight", m.akaike_weight ? json(*m.akaike_weight) : json(nullptr)},
                           {"determined", m.determined},
                           {"free", m.free},
                           {"termination", std::string(analysis::to_string(m.result.termination))},
                           {"mark", m.mark.empty() ? json(nullptr) : json(m.mark)},
                           {"fit", to_json(m.result, m.assembly)}});
  }
  j["nested"] = json::array();
  for (const auto& pair : c.nested) {
    j["nested"].push_back({{"simpler", pair.simpler},
                           {"richer", pair.richer},
                           {"limit", pair.limit},
                           {"F", std::isfinite(pair.test.F) ? json(pair.test.F) : json(nullptr)},
                           {"p_value", std::isfinite(pair.test.p_value) ? json(pair.test.p_value) : json(nullptr)},
                           {"reference", pair.test.boundary ? "boundary mixture of 0 and F" : "F"}});
  }
  j["equal_fits"] = json::array();
  // Both items are strings, so the braces make a two-element array here and not an object.
  for (const auto& [a, b] : c.equal) j["equal_fits"].push_back({a, b});
  // Unlike an empty mark, an empty note leaves its key out altogether.
  if (!c.growth_note.empty()) j["growth_note"] = c.growth_note;
  j["skipped"] = json::array();
  for (const auto& s : skipped) j["skipped"].push_back({{"model", s.model}, {"reason", s.reason}});
  return j;
}

void register_compare(CLI::App& app) {
  // The options are bound to these fields, and parsing fills them after this function has
  // returned; the callback's shared pointer keeps them alive until then.
  auto command = std::make_shared<CompareCommand>();
  CLI::App* sub = app.add_subcommand(
      "compare",
      "Fit each applicable rate law (the six enzyme laws or the two growth laws, by the data's kind) to the "
      "same curves and rank them by AICc, with the F test of each nested pair.");
  // Being required, the list has at least one file, which run_compare relies on when it names
  // files.front() in an error.
  sub->add_option("FILE", command->files, "CSV files or the programs' input data files (VARSIN.DAT ...)")->required();
  add_fit_options(*sub, command->args);
  sub->add_option("--models", command->models, "the laws to compare, e.g. solkar,pivraxen (default: all of the data's kind)");
  add_output_options(*sub, command->outputs, "the comparison");
  sub->callback([command] { run_compare(*command); });
}

}  // namespace kin::cli
