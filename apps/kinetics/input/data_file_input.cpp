// One of the programs' input data files read into a curve.

#include <algorithm>

#include "input/data_file_content.hpp"
#include "input/input_rules.hpp"
#include "kinetics/datafile/fit_data.hpp"

namespace kin::cli {
namespace {

std::string base_name(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

const analysis::ModelInfo* program_of_file_name(const std::string& path) {
  const std::string name = base_name(path);
  for (const analysis::ModelInfo& m : analysis::models())
    if (same_any_case(m.data_file, name)) return &m;
  return nullptr;
}

// A name ending in ".dat" counts only when --model is given, since nothing else would say whose
// layout it has: "run7.dat" is a data file with --model varso and a CSV without. load_and_report
// picks the reader by this test and curves_of_file counts by it, so the two agree on a file.
bool is_data_file_name(const std::string& path, const InputOptions& options) {
  if (program_of_file_name(path)) return true;
  const std::string name = lower_case(base_name(path));
  return !options.model.empty() && name.size() > 4 && name.compare(name.size() - 4, 4, ".dat") == 0;
}

// The file's name wins over --model, because the name fixes how the records are laid out. The
// named law supplies the layout only for a file under another name.
const analysis::ModelInfo& layout_program(const std::string& path, const analysis::ModelInfo* named) {
  if (const analysis::ModelInfo* p = program_of_file_name(path)) return *p;
  if (named && named->layout) return *named;
  if (named)
    throw InputError(path, 0, 0,
                     "not one of the programs' data files (VARSIN.DAT, ...), and " + std::string(named->name) +
                         " is no program's law: give a CSV, or a data file under its program's name");
  throw InputError(path, 0, 0, "not one of the programs' data files: name its program with --model");
}

TimeUnit data_set_unit(const DataFileContent& set, const std::string& path) {
  std::optional<TimeUnit> unit = time_unit_of_letter(set.time_letter);
  // The letter stands one column further right in layouts with swapped letters, hence 18 instead
  // of 17.
  if (!unit)
    throw InputError(path, 1, layout_of(*set.program).letters_swapped ? 18 : 17,
                     "the time-unit letter \"" + std::string(1, set.time_letter) + "\" is none of S, M, H, D");
  return *unit;
}

// Keeps two laws apart: program gives the layout the file is read in, model is the law to be
// fitted. They differ when --model names another law than the file's name does.
std::vector<LoadedCurve> load_data_file_curve(const std::string& path, const InputOptions& options) {
  if (!options.columns.empty()) throw InputError("--columns", 0, 0, "applies to a CSV, not to a data file");
  const analysis::ModelInfo* named = model_of_option(options.model);
  const analysis::ModelInfo& program = layout_program(path, named);
  const analysis::ModelInfo& model = named ? *named : program;
  check_second_options(options, model);
  const DataFileContent set = read_data_set(path, program);

  RawCurve raw;
  raw.label = path;
  raw.model = &model;
  // With --time-unit the file's own letter is not looked at, so a letter outside S, M, H and D is
  // an error only without the option.
  raw.unit = options.time_unit.empty() ? data_set_unit(set, path) : unit_of_option(options.time_unit);
  raw.programs_file = true;
  raw.product = options.observe == "product";
  raw.conc_unit = options.conc_unit;
  // A list on the command line gives this file's one curve its first value.
  const std::optional<double> s0 = options.s0_each.empty() ? options.s0 : options.s0_each.front();
  raw.s0 = s0 ? *s0 : set.s0;
  raw.s0_source = s0 ? "--s0" : "the data file (record 2)";
  raw.s0_line = s0 ? 0 : 2;
  // The order of these assignments sets the precedence: the file's value first, then a single
  // value from the options, then the first of a list.
  if (program.second == "X0") raw.x0 = set.second;
  if (program.second == "CI") raw.ci = set.second;
  if (options.x0) raw.x0 = options.x0;
  if (options.ci) raw.ci = options.ci;
  if (!options.x0_each.empty()) raw.x0 = options.x0_each.front();
  if (!options.ci_each.empty()) raw.ci = options.ci_each.front();
  raw.weighting = asks_bisquare(layout_of(*set.program), set.weight_letter) ? analysis::Weighting::bisquare
                                                                                         : analysis::Weighting::none;
  // The file's guesses are the start values of its own program's parameters only.
  const std::vector<double> guesses = &model == &program ? set.guesses : std::vector<double>{};
  // Guesses fill in the parameters that --start leaves out. When another law is fitted they are
  // empty, so --start has to name all of its parameters or parse_start throws.
  raw.start = options.start.empty() ? guesses : parse_start(options.start, model, "--start", 0, guesses);
  if (set.t.empty()) throw InputError(path, 1, 2, "no numbers: the file holds no observations");
  for (size_t i = 0; i < set.t.size(); ++i) {
    const FieldPlace time = place_of_value(set, i, 0), conc = place_of_value(set, i, 1);
    // Time and concentration carry their own records because a pair can be split: with three
    // values per observation, the second observation has its time at the end of one record and its
    // concentration at the start of the next.
    raw.rows.push_back({set.t[i], set.c[i], time.record, time.column, conc.column, conc.record});
  }
  return {finish_curve(std::move(raw), path)};
}

}  // namespace kin::cli
