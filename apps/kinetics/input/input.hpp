#pragma once
// The command's input: CSV files and the programs' input data files read into curves,
// with the settings the user gives on the command line or in the file itself. Every bad
// input ends in an InputError that names the file, the line and the column.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kinetics/analysis/analysis.hpp"

namespace CLI {
class App;
}

namespace kin::cli {

class InputError : public std::runtime_error {
 public:
  // line and column are 1-based; 0 leaves them out ("data.csv: empty file").
  InputError(std::string file, int line, int column, const std::string& message);
  const std::string& file() const { return file_; }
  int line() const { return line_; }
  int column() const { return column_; }
  const std::string& message() const { return message_; }

 private:
  std::string file_;
  int line_, column_;
  std::string message_;
};

// The programs' four time units; the factors to hours are theirs (single-precision
// fractions for seconds and minutes).
enum class TimeUnit { s, min, h, d };
std::optional<TimeUnit> parse_time_unit(std::string_view text);  // "s", "min", "h", "d", any case
std::optional<TimeUnit> time_unit_of_letter(char letter);        // S, M, H, D, any case
std::string_view to_string(TimeUnit unit);                       // "s", "min", "h", "d"
char letter_of(TimeUnit unit);                                   // 'S', 'M', 'H', 'D'
double hours_per(TimeUnit unit);

// What the command line says about the input; empty values leave the file's own.
struct InputOptions {
  std::string model = {};    // --model: a model name or program name, any case
  std::string columns = {};  // --columns TIME,CONC[,C2...]: header names or 1-based numbers
  std::optional<double> s0 = {}, x0 = {}, ci = {};
  std::string time_unit = {};  // --time-unit s|min|h|d
  std::string start = {};      // --start NAME=V,... (a negative value holds the parameter fixed)
  std::string conc_unit = {};  // --conc-unit TEXT: the data's concentration unit, a label
  // One value per curve of this file, in column order, where --s0, --x0 or --ci give a
  // list (they stand for s0, x0, ci); empty otherwise.
  std::vector<double> s0_each = {}, x0_each = {}, ci_each = {};
  bool decimal_comma = false;  // --decimal-comma: "0,5" is 0.5, cells separated by ';' or tabs
  std::string observe = {};    // --observe substrate|product (default substrate)
};

// "V1,V2,..." as finite numbers; a CLI::ValidationError naming `option` otherwise.
std::vector<double> number_list(const std::string& text, const std::string& option);
// Why a concentration unit cannot label the results ("" when it can).
std::string unit_label_problem(const std::string& text);

// Adds --model, --columns, --s0, --x0, --ci, --time-unit and --start to a subcommand.
void add_input_options(CLI::App& app, InputOptions& options);

struct LoadedCurve {
  analysis::Curve curve;  // times in hours; observations at time 0 equal to S0 left out
  const analysis::ModelInfo* model = nullptr;  // none when neither the file nor --model names one
  // Start values in the programs' order (magnitudes) and which are held fixed; empty when
  // neither the file nor --start gives them (the analysis derives them from the data).
  std::vector<double> start;
  std::vector<bool> fixed;
  std::optional<analysis::Weighting> weighting;  // what a data file (or "# weighting =") states
  TimeUnit time_unit = TimeUnit::h;
  bool programs_file = false;  // one of the programs' data files: its rates stay per hour
  std::string conc_unit;       // as --conc-unit or "# conc-unit =" names it; empty: none
  std::vector<int> left_out;   // lines of the file whose value of this curve is missing
  std::optional<double> x0, ci;  // as the options or the file give them
  std::string s0_source;  // "--s0", "line 3 (# s0 = ...)", "row 1 (line 4), time 0", ...
  // Every observation as the file gives it, time in time_unit, with its line: the rows
  // that `import` writes (a time-0 row that supplied S0 is not among them).
  std::vector<double> times, concentrations;
  std::vector<int> lines;
  // The further variables of each of those rows (columns var3, var4, ... of a CSV, as
  // `export` names them); empty where the file has none.
  std::vector<std::vector<double>> extras;
};

// Reads a CSV file or one of the programs' input data files (known by its name, e.g.
// VARSIN.DAT, or by --model for another name ending in .DAT). A CSV with several
// concentration columns gives one curve per column. With a model (--model, "# model =" or
// the data file's program) the model's needs are checked too: X0 or CI where it has one,
// more observations than free parameters; without one, a caller that picks models later
// (compare) loads again with options.model set. Throws InputError.
// Missing values of a curve (empty cells, NA) are said on standard error, with their lines.
std::vector<LoadedCurve> load_curves(const std::string& path, const InputOptions& options);
// The same for a file opened already (csv_table.hpp: a batch has looked at its size).
class InputFile;
std::vector<LoadedCurve> load_curves(InputFile& file, const InputOptions& options);
void report_left_out(const LoadedCurve& curve);

// "NAME=V,..." for a model: the values in the programs' order as given (negative where
// the parameter is held fixed), names in any case; a name left out takes its value from
// `defaults`, or is an error when `defaults` is empty. `file` and `line` say where the
// text stands ("--start" with line 0, or the CSV and its line). Throws InputError.
std::vector<double> parse_start(const std::string& text, const analysis::ModelInfo& model, const std::string& file,
                                int line, const std::vector<double>& defaults);

}  // namespace kin::cli
