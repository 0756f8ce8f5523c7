/*
 * Writes one CSV curve as the input data file of the program that fits its model. run_import
 * checks the model and the number of curves, start_of supplies start values, data_set_of arranges
 * everything as a data set, and checked_text formats it. That text is parsed back and compared
 * value by value with what was given; the differences collect in a Rounding, which becomes a
 * warning or, with --strict, a refusal. The output file is written only after all of this.
 */
#include "commands/import_command.hpp"

#include <CLI/CLI.hpp>
#include <cmath>
#include <iostream>
#include <memory>

#include <fmt/format.h>

#include "input/input_rules.hpp"
#include "output/no_overwrite.hpp"
#include "output/output_file.hpp"
#include "kinetics/datafile/layout.hpp"
#include "kinetics/objective/constants.hpp"

namespace kin::cli {
namespace {

// Gives enough digits to tell any two different doubles apart, so a given and a stored value that
// differ never look the same in a message.
std::string shortest(double v) { return fmt::format("{}", v); }

// One value the data file stores, with what it is called in a message.
struct StoredValue {
  std::string what;
  double given = 0, stored = 0;
};

// Pairs the two data sets index by index, so `stored` must have the same shape as `given`; it does
// when it was parsed from the text made of `given`. The labels use the CSV's line numbers, which
// the user can look up, not the records of the data file.
std::vector<StoredValue> values_of(const DataFileContent& given, const DataFileContent& stored, const LoadedCurve& loaded) {
  std::vector<StoredValue> v;
  v.push_back({"S0", given.s0, stored.s0});
  if (!given.program->second.empty()) v.push_back({std::string(given.program->second), given.second, stored.second});
  for (size_t j = 0; j < given.guesses.size(); ++j)
    v.push_back({"the start value of " + given.program->parameters[j], given.guesses[j], stored.guesses[j]});
  for (size_t i = 0; i < given.t.size(); ++i) {
    const std::string line = "on line " + std::to_string(loaded.lines[i]);
    v.push_back({"the time " + line, given.t[i], stored.t[i]});
    v.push_back({"the concentration " + line, given.c[i], stored.c[i]});
    // The extras may be empty for the whole set, hence the test on `i`. Time and concentration are
    // variables 1 and 2, so the first extra is var3.
    for (size_t k = 0; i < given.extra.size() && k < given.extra[i].size(); ++k)
      v.push_back({fmt::format("var{} {}", k + 3, line), given.extra[i][k], stored.extra[i][k]});
  }
  return v;
}

// The value whose field an unreadable record and column of the written text is.
std::string value_at(const DataFileContent& set, const LoadedCurve& loaded, const InputError& e) {
  // Goes through the places in turn: S0, the start values by record, then times and concentrations
  // by record and column. What matches none of them is reported as the second concentration.
  if (e.line() == 2) return "S0 " + shortest(set.s0);
  for (size_t j = 0; j < set.guesses.size(); ++j)
    if (place_of_guess(set, j).record == e.line())
      return "the start value " + shortest(set.guesses[j]) + " of " + set.program->parameters[j];
  for (size_t i = 0; i < set.t.size(); ++i)
    for (size_t k = 0; k < 2; ++k) {
      const FieldPlace p = place_of_value(set, i, k);
      if (p.record == e.line() && p.column == e.column())
        return shortest(k == 0 ? set.t[i] : set.c[i]) + " on line " + std::to_string(loaded.lines[i]);
    }
  return std::string(set.program->second) + " " + shortest(set.second);
}

// Gives the NAME=value list that --start takes, such as "KS=2.5,Umax=0.4".
std::string start_text(const analysis::ModelInfo& model, const std::vector<double>& start) {
  std::string s;
  for (size_t j = 0; j < start.size(); ++j)
    s += (j ? "," : "") + model.parameters[j] + "=" + shortest(start[j]);
  return s;
}

// Start values from the data: the companion's least-squares optimum of this curve, which
// the program's simplex then starts at, taken only when every parameter is determined
// (an optimum that runs off to an edge is no start for the program). Otherwise `why`
// names the parameters the data leave open and nothing is returned.
std::vector<double> derived_start(const LoadedCurve& loaded, std::string& why) {
  analysis::Problem problem;
  problem.model = loaded.model;
  problem.curves = {loaded.curve};
  problem.weighting = loaded.weighting.value_or(analysis::Weighting::none);
  analysis::Options options;
  // Only the optimum and the verdicts are used here, so the programs' result and the profile
  // intervals are switched off.
  options.programs_result = false;
  options.profiles = false;
  analysis::Result result;
  try {
    result = analysis::analyse(problem, options);
  } catch (const std::exception& e) {
    why = e.what();
    return {};
  }
  // The size is checked as well because the values are returned by position and must line up with
  // the model's parameters.
  if (result.termination != analysis::Termination::converged ||
      result.parameters.size() != loaded.model->parameters.size()) {
    why = "the analysis found no optimum" + (result.message.empty() ? "" : " (" + result.message + ")");
    return {};
  }
  std::vector<double> start;
  for (const analysis::ParameterResult& p : result.parameters) {
    // The negated comparison also catches NaN. Zero and negative values are turned down along with
    // undetermined ones; a negative start would read as a held parameter in the data file.
    if (p.verdict != analysis::Verdict::determined || !(p.value > 0) || !std::isfinite(p.value))
      why += (why.empty() ? "" : ", ") + p.name;
    start.push_back(p.value);
  }
  // `why` has been collecting names, so it must be empty on entry. With KS and KI open it turns
  // from "KS, KI" into "these data do not determine KS, KI".
  if (!why.empty()) {
    why = "these data do not determine " + why;
    return {};
  }
  return start;
}

std::vector<double> start_of(const LoadedCurve& loaded, const std::string& csv) {
  if (!loaded.start.empty()) {
    // A minus sign marks a held parameter in the data set: a start value of 2.5 that is fixed is
    // stored as -2.5. This needs `fixed` to be as long as `start`.
    std::vector<double> signed_start;
    for (size_t j = 0; j < loaded.start.size(); ++j)
      signed_start.push_back(loaded.fixed[j] ? -loaded.start[j] : loaded.start[j]);
    return signed_start;
  }
  std::string why;
  std::vector<double> start = derived_start(loaded, why);
  const analysis::ModelInfo& m = *loaded.model;
  if (start.empty()) {
    std::string example;
    for (const std::string& p : m.parameters) example += (example.empty() ? "" : ",") + p + "=V";
    throw InputError(csv, 0, 0, "no start values, and " + why + ": give --start " + example);
  }
  // Six significant digits, as the file keeps them: derived values are not the user's to
  // be warned about.
  for (double& v : start) v = std::stod(fmt::format("{:.6g}", v));
  // Printed after the rounding, so the message shows the values that go into the file.
  std::cerr << "kinetics import: start values from the least-squares optimum of these data: "
            << start_text(m, start) << "\n";
  return start;
}

}  // namespace

DataFileContent data_set_of(const LoadedCurve& loaded, const std::vector<double>& start) {
  DataFileContent set;
  set.program = loaded.model;
  set.extra = loaded.extras;
  // Time and concentration count as two, and the first row's extras are added: two extra columns
  // give 4.
  set.nvar = 2 + (set.extra.empty() ? 0 : static_cast<int>(set.extra.front().size()));
  // This letter states the unit of the times copied below, so the two have to change together.
  set.time_letter = letter_of(loaded.time_unit);
  const bool bisquare = loaded.weighting == analysis::Weighting::bisquare;
  // Bisquare weighting is written as B or Y depending on the program's layout. A curve that states
  // no weighting compares unequal to bisquare and gets N.
  set.weight_letter = bisquare ? (layout_of(*loaded.model).weight_letter_is_b ? 'B' : 'Y') : 'N';
  set.s0 = loaded.curve.s0;
  set.second = loaded.curve.second;
  set.guesses = start;
  set.t = loaded.times;
  set.c = loaded.concentrations;
  return set;
}

std::string checked_text(const DataFileContent& set, const LoadedCurve& loaded, Rounding& rounding) {
  const std::string& csv = loaded.curve.label;
  if (set.t.size() > static_cast<size_t>(MAXOBS))
    throw InputError(csv, 0, 0,
                     fmt::format("{} observations are more than the programs' table holds ({})", set.t.size(), MAXOBS));
  const std::string text = data_set_text(set);
  DataFileContent stored;
  try {
    // Reading the text back shows both whether each value fits its field and what the program's
    // file will really hold.
    stored = parse_data_set(text, "the data file", *set.program);
  } catch (const InputError& e) {
    // The caught error points into generated text that the user never sees, so it is replaced by
    // one that names the value and its place in the CSV.
    throw InputError(csv, 0, 0, value_at(set, loaded, e) + " does not fit its field in the data file");
  }
  for (const StoredValue& v : values_of(set, stored, loaded)) {
    // The comparison is exact on purpose: any loss of digits counts, however small. For example,
    // 1.23456 stored as 1.235 is a relative change of about 0.00036.
    if (v.stored == v.given) continue;
    ++rounding.count;
    const double change = std::fabs(v.stored - v.given) / std::fabs(v.given);
    // The first changed value always supplies the example, whatever `largest` held before; later
    // ones replace it only if their change is larger. `count` must therefore start at zero.
    if (change > rounding.largest || rounding.count == 1) {
      rounding.largest = change;
      rounding.example = v.what + ": " + shortest(v.given) + " stored as " + shortest(v.stored);
    }
  }
  return text;
}

void run_import(const ImportArgs& args) {
  // A model without a data file is refused here before the CSV is even read.
  if (const analysis::ModelInfo* named = model_of_option(args.input.model); named && !named->layout)
    throw InputError("--model", 0, 0,
                     std::string(named->name) + " is fitted by kinetics only: no program has a data file for it (" +
                         program_list() + " do)");
  std::vector<LoadedCurve> curves = load_curves(args.csv, args.input);
  if (curves.size() != 1)
    throw InputError("--columns", 0, 0,
                     "a data file holds one curve: choose one concentration column (TIME,CONC), not " +
                         std::to_string(curves.size()));
  const LoadedCurve& loaded = curves.front();
  if (!loaded.model)
    throw InputError(args.csv, 0, 0, "which program's data file? give --model (" + program_list() + ")");
  if (!loaded.model->layout)  // named by the CSV's own "# model =" line
    throw InputError(args.csv, 0, 0,
                     std::string(loaded.model->name) + " is fitted by kinetics only: no program has a data file for it (" +
                         program_list() + " do)");
  const std::string out = args.out.empty() ? std::string(loaded.model->data_file) : args.out;
  // Comes before the start values are worked out, so an existing file is reported without first
  // running a fit.
  refuse_to_replace(out, args.force);

  Rounding rounding;
  const std::string text = checked_text(data_set_of(loaded, start_of(loaded, args.csv)), loaded, rounding);
  if (rounding.count > 0) {
    const std::string what =
        fmt::format("{} value{} stored with fewer digits than the CSV gives (the data file keeps {} significant digits "
                    "of an observation, 6 of a setting); the largest relative change is {:.2g} ({})",
                    rounding.count, rounding.count == 1 ? " is" : "s are", layout_of(*loaded.model).obs_decimals,
                    rounding.largest, rounding.example);
    // Thrown before write_output, which is what makes "nothing was written" true.
    if (args.strict) throw InputError(args.csv, 0, 0, "refused (--strict): " + what + "; nothing was written");
    std::cerr << "kinetics import: warning: " << what << "\n";
  }
  write_output(out, text, "data file");
  std::cout << fmt::format("{}: {} observations for {}, times in {}\n", out, loaded.times.size(),
                           loaded.model->program, to_string(loaded.time_unit));
}

void register_import(CLI::App& app) {
  // The callback holds its own share, which keeps the options alive until parsing runs it.
  auto args = std::make_shared<ImportArgs>();
  CLI::App* sub = app.add_subcommand(
      "import", "Write a CSV curve as a program's input data file (VARSIN.DAT, ...), in its exact layout");
  sub->add_option("CSV", args->csv, "the CSV file: # comment lines, a header row, rows of numbers")->required();
  add_input_options(*sub, args->input);
  sub->add_option("--out", args->out, "the data file to write (default: the program's own name, here)");
  sub->add_flag("--force", args->force, "replace an existing file");
  sub->add_flag("--strict", args->strict, "refuse, instead of warning, when the layout would round a value");
  sub->callback([args] { run_import(*args); });
}

}  // namespace kin::cli
