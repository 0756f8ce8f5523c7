#pragma once
// The rules every input follows, whether it came from a CSV or a data file: the
// observations checked, S0 settled, the times converted to hours, the model's needs.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/input.hpp"
#include "kinetics/records/text_case.hpp"

namespace kin::cli {

// Blanks (the C locale's white space, tested as ASCII: no locale call a character) taken
// off both ends.
inline bool blank_char(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline std::string_view trim_view(std::string_view s) {
  while (!s.empty() && blank_char(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank_char(s.back())) s.remove_suffix(1);
  return s;
}
std::string parameter_list(const analysis::ModelInfo& model);  // "KS, YLD, Umax"
std::string model_list();                                     // "varso, brelkan, ..."
std::string program_list();  // the laws a program fits, with a data file: "varso, ..., solkar"

// One observation as the file gives it, with where its two values stand (for a CSV the
// column is the cell's number, for a data file the field's first character).
struct Observation {
  double t = 0, c = 0;
  int line = 0, time_column = 0, conc_column = 0;
  int conc_line = 0;  // where the concentration stands on a line of its own (0: `line`)
  std::vector<double> extra = {};  // the row's further variables (var3, ...)
};

struct RawCurve {
  std::string label;
  std::vector<Observation> rows;
  std::optional<double> s0;
  std::string s0_source;
  int s0_line = 0;  // the line that gave S0, for errors about it
  std::optional<double> x0, ci;
  std::optional<TimeUnit> unit;
  bool programs_file = false;
  std::string conc_unit;
  std::string column;          // the CSV column's name, for messages about its values
  std::vector<int> left_out;   // lines whose value of this curve is missing
  bool product = false;        // the values are a product P(t): S = S0 - (P - P(0))
  const analysis::ModelInfo* model = nullptr;
  std::vector<double> start;  // as given: negative where fixed; empty when none
  std::optional<analysis::Weighting> weighting;
};

// The model --model names (an error when it names none), else nullptr.
const analysis::ModelInfo* model_of_option(const std::string& name);
// The time unit --time-unit names (an error when it names none of the four).
std::optional<TimeUnit> unit_of_option(const std::string& text);

// --x0 or --ci given for a model that has no such concentration is an error.
void check_second_options(const InputOptions& options, const analysis::ModelInfo& model);

// Checks the observations and settles S0: a first row at time 0 gives S0 when nothing
// else does. Throws InputError. The rows' storage stays with `raw`, for a caller that
// reads one curve after another into it.
LoadedCurve finish_curve(RawCurve&& raw, const std::string& path);

// A product curve (raw.product) as the substrate it leaves; S0 must be known. Throws InputError.
void product_to_substrate(RawCurve& raw, const std::string& path);
// Concentrations that rise over the curve, or lie well above S0, are no substrate remaining.
void check_substrate(const RawCurve& raw, double s0, const std::string& path);

// Is `path` one of the programs' input data files (by its name, or .DAT with --model)?
bool is_data_file_name(const std::string& path, const InputOptions& options);

struct DataFileContent;
// The program whose layout a data file has: its name's, else the one --model names.
const analysis::ModelInfo& layout_program(const std::string& path, const analysis::ModelInfo* named);
// The time unit of a data set's letter; a letter none of S, M, H, D is an error.
TimeUnit data_set_unit(const DataFileContent& set, const std::string& path);

// `opened`: the file opened already (read from it, not opened again by name), or none.
std::vector<LoadedCurve> load_csv_curves(const std::string& path, const InputOptions& options,
                                         InputFile* opened = nullptr);
std::vector<LoadedCurve> load_data_file_curve(const std::string& path, const InputOptions& options);

}  // namespace kin::cli
