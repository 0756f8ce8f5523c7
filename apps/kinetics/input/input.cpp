/*
 * Declares the command's input options, parses their small texts (number lists, units, start
 * values), words the input errors and sends a file to its reader. The option callbacks fill
 * InputOptions while the command line is parsed, and a bad number there is a CLI::ValidationError;
 * problems found later, once files and models are known, are InputErrors. Both load_curves
 * overloads meet in load_and_report, which chooses between the data-file and the CSV reader and
 * then reports the lines left out.
 */
#include "input/input.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "input/csv_table.hpp"
#include "input/input_rules.hpp"
#include "output/message_text.hpp"
#include "kinetics/datafile/fit_data.hpp"

namespace kin::cli {
namespace {

std::string where_of(const std::string& file, int line, int column) {
  std::string s = file;
  if (line > 0) s += ":" + std::to_string(line);
  if (line > 0 && column > 0) s += ":" + std::to_string(column);
  return s;
}

}  // namespace

// Gives at least one value or throws. "0,0.0269" yields {0, 0.0269}; in "1," the loop runs once
// more at pos = 2, so the empty item after the comma is put to read_number too, not dropped.
std::vector<double> number_list(const std::string& text, const std::string& option) {
  std::vector<double> values;
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t comma = std::min(text.find(',', pos), text.size());
    const std::string item(trim_view(std::string_view(text).substr(pos, comma - pos)));
    pos = comma + 1;
    std::optional<double> v = read_number(item);
    if (!v) throw CLI::ValidationError(option, quoted_input(item) + " is not a finite number");
    values.push_back(*v);
  }
  return values;
}

// Returns an empty string when the unit will do, which is how a CLI11 validator reports success.
std::string unit_label_problem(const std::string& text) {
  if (trim_view(text).empty()) return "an empty unit";
  // Measures bytes of the untrimmed text, so a UTF-8 letter such as a Greek mu takes two of the
  // 24.
  if (text.size() > 24) return "a unit of more than 24 characters";
  // As unsigned char, the bytes of UTF-8 letters are 0x80 and up; as a signed char they would be
  // negative and be taken for control characters.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f || c == ',' || c == '"') return "a unit without commas, quotes or control characters";
  return "";
}

// The base class is initialized before the members, so where_of reads file before it is moved
// from. what() gets the shortened, printable text, while message_ keeps the message whole.
InputError::InputError(std::string file, int line, int column, const std::string& message)
    // A message holds text of the file; the longest the command composes stays whole.
    : std::runtime_error(printable(where_of(file, line, column)) + ": " + printable(shortened(message, 600))),
      file_(std::move(file)),
      line_(line),
      column_(column),
      message_(message) {}

// Takes any case but only these spellings: "m" is refused here, although the letter M means
// minutes in time_unit_of_letter.
std::optional<TimeUnit> parse_time_unit(std::string_view text) {
  const std::string t = lower_case(text);
  if (t == "s") return TimeUnit::s;
  if (t == "min") return TimeUnit::min;
  if (t == "h") return TimeUnit::h;
  if (t == "d") return TimeUnit::d;
  return std::nullopt;
}

std::optional<TimeUnit> time_unit_of_letter(char letter) {
  // The cast is needed because std::toupper is undefined for a negative char.
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'S': return TimeUnit::s;
    case 'M': return TimeUnit::min;
    case 'H': return TimeUnit::h;
    case 'D': return TimeUnit::d;
    default: return std::nullopt;
  }
}

std::string_view to_string(TimeUnit unit) {
  switch (unit) {
    case TimeUnit::s: return "s";
    case TimeUnit::min: return "min";
    case TimeUnit::h: return "h";
    case TimeUnit::d: return "d";
  }
  // Reached only by a value outside the enumeration; letter_of falls back to hours in the same
  // way.
  return "h";
}

char letter_of(TimeUnit unit) {
  switch (unit) {
    case TimeUnit::s: return 'S';
    case TimeUnit::min: return 'M';
    case TimeUnit::h: return 'H';
    case TimeUnit::d: return 'D';
  }
  return 'H';
}

double hours_per(TimeUnit unit) {
  // The programs' own factors, so that a curve is fitted on the very times they use.
  return time_factor(letter_of(unit));
}

// The options keep references into o, so o must live until the command line has been parsed.
void add_input_options(CLI::App& app, InputOptions& o) {
  app.add_option("--model", o.model, "varso, brelkan, querval, fadriel, pivraxen or solkar (a data file's name gives it)");
  app.add_option("--columns", o.columns,
                 "TIME,CONC[,C2...]: columns of a CSV by header name or 1-based number (default: the first two); "
                 "several concentration columns give one curve each");
  // A concentration is a finite number; "nan" or "inf" is refused where it is typed. A
  // list gives one value per curve, in the order of the files and their columns.
  auto concentration = [&app](const char* name, std::optional<double>& one, std::vector<double>& each,
                              const char* help) {
    // The callback runs at parsing, after this function has returned. one and each refer to
    // members of o rather than to locals, so capturing them by reference holds until then.
    app.add_option_function<std::string>(
        name,
        [name, &one, &each](const std::string& text) {
          // Throws before anything is reset, so a bad list leaves the earlier values as they were.
          std::vector<double> values = number_list(text, name);
          // Just one of the two ends up filled: "2" sets one, "0,0.0269" sets each. A list set
          // here thus has two values or more, which is why share_of and check_count treat shorter
          // ones as no list.
          one.reset();
          each.clear();
          if (values.size() == 1) one = values.front();
          else each = std::move(values);
        },
        help);
  };
  concentration("--s0", o.s0, o.s0_each,
                "initial substrate concentration, or V1,V2,... one per curve (default: the file's, or a first row "
                "at time 0)");
  concentration("--x0", o.x0, o.x0_each, "initial microbial concentration (varso, brelkan), or one per curve");
  concentration("--ci", o.ci, o.ci_each, "inhibitor concentration (querval, fadriel), or one per curve: --ci 0,0.0269");
  app.add_option("--conc-unit", o.conc_unit,
                 "the data's concentration unit, e.g. umol/L or mM, for every label (default: a line \"# conc-unit "
                 "= U\", else the programs' mg/L)")
      ->check(CLI::Validator([](std::string& text) { return unit_label_problem(text); }, "TEXT"));
  app.add_flag("--decimal-comma", o.decimal_comma,
               "numbers written with a decimal comma (0,5), the cells separated by ';' or tabs");
  // The transform rewrites "Product" as "product", which load_data_file_curve needs because it
  // compares the text exactly.
  app.add_option("--observe", o.observe,
                 "substrate (default) or product: the column is the product formed, P(t), and S = S0 - (P - P at "
                 "time 0) is fitted (S0 from --s0 or \"# s0 = V\")")
      ->check(CLI::IsMember({"substrate", "product"}, CLI::ignore_case))
      ->transform(CLI::IsMember({"substrate", "product"}, CLI::ignore_case));
  app.add_option("--time-unit", o.time_unit, "unit of the times in a CSV: s, min, h or d");
  // Kept as text, since the parameter names depend on the model, which is settled only when a file
  // is read; parse_start then takes it apart.
  app.add_option("--start", o.start,
                 "start values NAME=V,... in the programs' units (a negative value holds the parameter fixed)");
}

// The result follows the model's order of parameters, not the order typed: for parameters A and B,
// "b=2,a=1" gives {1, 2}. A parameter takes its typed value, else the default at its position,
// else it is reported as missing. file and line serve the messages only.
std::vector<double> parse_start(const std::string& text, const analysis::ModelInfo& model, const std::string& file,
                                int line, const std::vector<double>& defaults) {
  const size_t np = model.parameters.size();
  std::vector<std::optional<double>> given(np);
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t comma = text.find(',', pos);
    std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    // Past the last item pos becomes size + 1, which ends the loop; a comma at the very end still
    // leaves one empty item.
    pos = comma == std::string::npos ? text.size() + 1 : comma + 1;
    size_t eq = item.find('=');
    std::string name = lower_case(trim_view(item.substr(0, eq == std::string::npos ? item.size() : eq)));
    // Blank items are passed over, so "a=1,,b=2," is accepted. "=3" is not blank and fails below
    // as an unknown parameter.
    if (name.empty() && eq == std::string::npos && trim_view(item).empty()) continue;
    if (eq == std::string::npos)
      throw InputError(file, line, 0, "start value " + quoted_input(item) + " is not NAME=VALUE");
    auto found = std::find_if(model.parameters.begin(), model.parameters.end(),
                              [&](const std::string& p) { return lower_case(p) == name; });
    if (found == model.parameters.end())
      throw InputError(file, line, 0,
                       "no parameter " + quoted_input(trim_view(item.substr(0, eq))) + " in " +
                           std::string(model.name) + " (" + parameter_list(model) + ")");
    std::string value = std::string(trim_view(item.substr(eq + 1)));
    std::optional<double> v = read_number(value);
    if (!v) throw InputError(file, line, 0, "start value of " + *found + " is not a number: " + quoted_input(value));
    // The position of the match is the parameter's slot, and a name given twice keeps its last
    // value.
    given[static_cast<size_t>(found - model.parameters.begin())] = *v;
  }
  std::vector<double> out;
  std::vector<std::string> missing;
  for (size_t j = 0; j < np; ++j) {
    if (given[j]) out.push_back(*given[j]);
    else if (j < defaults.size()) out.push_back(defaults[j]);
    else missing.push_back(model.parameters[j]);
  }
  // The missing names are gathered first, so that one message lists them all.
  if (!missing.empty()) {
    std::string names;
    for (const std::string& m : missing) names += (names.empty() ? "" : ", ") + m;
    throw InputError(file, line, 0, "no start value for " + names + " (give all of " + parameter_list(model) + ")");
  }
  return out;
}

namespace {

// opened is null when the caller has only a path; the CSV reader receives it either way.
std::vector<LoadedCurve> load_and_report(const std::string& path, const InputOptions& options, InputFile* opened) {
  // A data file is read by its own reader, by name; the descriptor of one opened is let go.
  std::vector<LoadedCurve> curves = is_data_file_name(path, options) ? load_data_file_curve(path, options)
                                                                     : load_csv_curves(path, options, opened);
  for (const LoadedCurve& c : curves) report_left_out(c);
  return curves;
}

}  // namespace

std::vector<LoadedCurve> load_curves(const std::string& path, const InputOptions& options) {
  return load_and_report(path, options, nullptr);
}

std::vector<LoadedCurve> load_curves(InputFile& file, const InputOptions& options) {
  return load_and_report(file.path(), options, &file);
}

// Writes nothing for a curve without gaps. At most ten line numbers are listed: with 13 left out,
// ten are followed by " and 3 more".
void report_left_out(const LoadedCurve& curve) {
  if (curve.left_out.empty()) return;
  constexpr size_t SHOWN = 10;
  std::string lines;
  for (size_t i = 0; i < curve.left_out.size() && i < SHOWN; ++i)
    lines += (i ? ", " : "") + std::to_string(curve.left_out[i]);
  if (curve.left_out.size() > SHOWN) lines += fmt::format(" and {} more", curve.left_out.size() - SHOWN);
  // One write of the whole line, so that lines of curves read at once stay whole.
  const std::string note =
      fmt::format("kinetics: {}: no value on line{} {}: left out of the curve ({} observation{} remain)\n",
                  curve.curve.label, curve.left_out.size() == 1 ? "" : "s", lines, curve.times.size(),
                  curve.times.size() == 1 ? "" : "s");
  // Goes to stderr, which keeps the note out of whatever is written to standard output.
  std::fputs(note.c_str(), stderr);
}

}  // namespace kin::cli
