// A CSV file read into curves: the settings of its comment lines under the options,
// the columns chosen, and one curve per concentration column.

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "input/csv_cells.hpp"
#include "input/csv_table.hpp"
#include "input/input_rules.hpp"
#include "output/message_text.hpp"

namespace kin::cli {
namespace {

// The storage a thread keeps from one file's text to the next: a curve of thousands of
// rows fits, a file of many megabytes is let go once read.
constexpr size_t KEPT_TEXT = size_t{4} << 20;
// The same for the table split from it (16 bytes a cell viewed, 8 its number) and a
// curve's rows: a few megabytes a thread at most.
constexpr size_t KEPT_CELLS = size_t{1} << 17;

struct Column {
  size_t index = 0;  // 0-based cell number
  std::string name;  // the header's name, else "column N"
};

std::string column_name(const CsvTable& table, size_t index) {
  if (index < table.header.size() && !table.header[index].empty()) return table.header[index];
  return "column " + std::to_string(index + 1);
}

size_t width_of(const CsvTable& table) {
  size_t width = table.header.size();
  for (const CsvRow& r : table.rows) width = std::max(width, r.cells.size());
  return width;
}

Column find_column(const CsvTable& table, std::string_view item, size_t width) {
  item = trim_view(item);
  if (!item.empty() && std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    size_t n = 0;
    auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), n);
    if (ec != std::errc() || n == 0 || n > width)
      throw InputError("--columns", 0, 0,
                       "no column " + std::string(item) + ": the file has " + std::to_string(width) + " columns");
    return {n - 1, column_name(table, n - 1)};
  }
  if (table.header.empty())
    throw InputError("--columns", 0, 0,
                     "column " + quoted_input(item) + " is named, but the file has no header row: give its number");
  for (size_t i = 0; i < table.header.size(); ++i)
    if (table.header[i] == item) return {i, table.header[i]};
  for (size_t i = 0; i < table.header.size(); ++i)
    if (lower_case(table.header[i]) == lower_case(item)) return {i, table.header[i]};
  std::string names;
  for (const std::string& h : table.header) names += (names.empty() ? "" : ", ") + h;
  throw InputError("--columns", 0, 0, "no column " + quoted_input(item) + " in the header (" + shortened(names, 200) + ")");
}

// The time column first, then the concentration columns.
std::vector<Column> chosen_columns(const CsvTable& table, const std::string& wanted, const std::string& path) {
  const size_t width = width_of(table);
  std::vector<Column> columns;
  if (wanted.empty()) {
    if (width < 2) throw InputError(path, table.header_line, 0, "one column only: a curve needs a time and a concentration column");
    return {{0, column_name(table, 0)}, {1, column_name(table, 1)}};
  }
  size_t pos = 0;
  while (pos <= wanted.size()) {
    size_t comma = wanted.find(',', pos);
    std::string_view item = std::string_view(wanted).substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    columns.push_back(find_column(table, item, width));
    pos = comma == std::string::npos ? wanted.size() + 1 : comma + 1;
  }
  if (columns.size() < 2) throw InputError("--columns", 0, 0, "give TIME,CONC[,C2...]: a time and at least one concentration column");
  // A column twice is the same observations fitted twice, as if they were two curves.
  for (size_t k = 1; k < columns.size(); ++k)
    for (size_t j = 0; j < k; ++j)
      if (columns[j].index == columns[k].index)
        throw InputError("--columns", 0, 0, "column " + quoted_input(columns[k].name) + " is named twice");
  return columns;
}

std::string_view cell_of(const CsvRow& row, size_t index) {
  return index < row.cells.size() ? std::string_view(row.cells[index]) : std::string_view();
}

// The number of a cell, or an error that says why it is none and what to do about it.
double number_of(const CsvTable& table, const CsvRow& row, const Column& column, const std::string& path,
                 const CellRules& rules) {
  if (std::optional<double> v = row_number(row, column.index, rules)) return *v;
  const std::string_view cell = cell_of(row, column.index);
  const bool first = &row == &table.rows.front() && !table.header.empty();
  throw InputError(path, row.line, static_cast<int>(column.index) + 1, cell_problem(cell, row.cells, first, rules));
}

// Times as clock times ("0:01:30", "01:30"), as plate readers write them: every time of
// the column is one then, or none is.
bool clock_column(const CsvTable& table, const Column& time, const std::string& path) {
  const CsvRow* clock = nullptr;
  const CsvRow* plain = nullptr;
  for (const CsvRow& r : table.rows) {
    std::string_view cell = cell_of(r, time.index);
    if (cell.empty()) continue;
    // A cell the split read as a number holds no colon: no clock time, at no cost.
    const bool number = !std::isnan(r.numbers[time.index]);
    const CsvRow*& first = !number && clock_seconds(cell) ? clock : plain;
    if (!first) first = &r;
  }
  if (!clock) return false;
  if (plain)
    throw InputError(path, plain->line, static_cast<int>(time.index) + 1,
                     fmt::format("the time {} is not a clock time like {} on line {}: write every time the same way",
                                 quoted_input(cell_of(*plain, time.index)), quoted_input(cell_of(*clock, time.index)),
                                 clock->line));
  return true;
}

// A used column that stops while another goes on is refused; an empty cell with values
// after it in its own column is a missing observation.
void check_lengths(const CsvTable& table, const std::vector<Column>& columns, const std::string& path) {
  std::vector<size_t> last(columns.size(), 0);
  size_t longest = 0;
  for (size_t k = 0; k < columns.size(); ++k) {
    for (size_t r = 0; r < table.rows.size(); ++r)
      if (!cell_of(table.rows[r], columns[k].index).empty()) last[k] = r + 1;
    if (last[k] > last[longest]) longest = k;
  }
  for (size_t k = 0; k < columns.size(); ++k) {
    if (last[k] == last[longest]) continue;
    const CsvRow& row = table.rows[last[k]];
    throw InputError(path, row.line, static_cast<int>(columns[k].index) + 1,
                     "no value in column " + quoted_input(columns[k].name) + " while column " + quoted_input(columns[longest].name) +
                         " goes on to line " + std::to_string(table.rows[last[longest] - 1].line) +
                         " (columns of different length)");
  }
}

// The columns var3, var4, ... of a curve of one concentration column, as `export` writes
// a data file's further variables: a data file made from the CSV keeps them.
std::vector<Column> further_variables(const CsvTable& table, const std::vector<Column>& columns) {
  std::vector<Column> out;
  if (columns.size() != 2) return out;
  for (int n = 3; n <= 10; ++n) {
    const std::string name = "var" + std::to_string(n);
    auto it = std::find(table.header.begin(), table.header.end(), name);
    if (it == table.header.end()) break;
    const size_t index = static_cast<size_t>(it - table.header.begin());
    if (index == columns[0].index || index == columns[1].index) break;
    out.push_back({index, name});
  }
  return out;
}

struct Settings {
  std::optional<double> s0, x0, ci;
  std::string s0_source;
  int s0_line = 0;
  std::optional<TimeUnit> unit;
  std::string conc_unit;
  const analysis::ModelInfo* model = nullptr;
  std::vector<double> start;
  std::optional<analysis::Weighting> weighting;
};

const CsvSetting* setting(const CsvTable& table, const char* key) {
  auto it = table.settings.find(key);
  return it == table.settings.end() ? nullptr : &it->second;
}

// A "# s0 = ..." line whose value is no number is not read; where the value is needed
// (no option gives it) the run says so at that line rather than later, elsewhere.
void refuse_unread(const CsvTable& table, const std::string& key, const std::string& path) {
  auto it = table.unread.find(key);
  if (it == table.unread.end()) return;
  throw InputError(path, it->second.line, 0,
                   "the setting \"# " + key + " = ...\" is not read: its value is " + number_problem(it->second.value) +
                       ": " + quoted_input(it->second.value));
}

Settings settings_of(const CsvTable& table, const InputOptions& options, const std::string& path) {
  Settings s;
  s.model = model_of_option(options.model);
  if (!s.model)
    if (const CsvSetting* m = setting(table, "model")) {
      s.model = analysis::find_model(m->value);
      if (!s.model) throw InputError(path, m->line, 0, "no model " + quoted_input(m->value) + " (" + model_list() + ")");
    }
  if (s.model) check_second_options(options, *s.model);
  s.unit = unit_of_option(options.time_unit);
  if (!s.unit)
    if (const CsvSetting* u = setting(table, "time-unit")) {
      s.unit = parse_time_unit(u->value);
      if (!s.unit)
        throw InputError(path, u->line, 0, quoted_input(u->value) + " is not a time unit of the programs (s, min, h, d)");
    }
  s.conc_unit = options.conc_unit;
  if (s.conc_unit.empty())
    if (const CsvSetting* u = setting(table, "conc-unit")) {
      if (std::string problem = unit_label_problem(u->value); !problem.empty())
        throw InputError(path, u->line, 0, "conc-unit " + quoted_input(u->value) + " is " + problem);
      s.conc_unit = u->value;
    }
  if (options.s0) {
    s.s0 = options.s0;
    s.s0_source = "--s0";
  } else if (const CsvSetting* v = setting(table, "s0")) {
    s.s0 = read_number(v->value);
    s.s0_source = "line " + std::to_string(v->line) + " (# s0 = " + v->value + ")";
    s.s0_line = v->line;
  } else {
    refuse_unread(table, "s0", path);
  }
  s.x0 = options.x0;
  if (!s.x0) {
    if (const CsvSetting* v = setting(table, "x0")) s.x0 = read_number(v->value);
    else if (!s.model || s.model->second == "X0") refuse_unread(table, "x0", path);
  }
  s.ci = options.ci;
  if (!s.ci) {
    if (const CsvSetting* v = setting(table, "ci")) s.ci = read_number(v->value);
    else if (!s.model || s.model->second == "CI") refuse_unread(table, "ci", path);
  }
  if (const CsvSetting* w = setting(table, "weighting")) {
    const std::string v = lower_case(w->value);
    if (v == "none") s.weighting = analysis::Weighting::none;
    else if (v == "bisquare") s.weighting = analysis::Weighting::bisquare;
    else throw InputError(path, w->line, 0, "weighting " + quoted_input(w->value) + " is neither none nor bisquare");
  }
  if (s.model) {
    if (const CsvSetting* st = setting(table, "start")) s.start = parse_start(st->value, *s.model, path, st->line, {});
    if (!options.start.empty()) s.start = parse_start(options.start, *s.model, "--start", 0, s.start);
  } else if (!options.start.empty()) {
    throw InputError("--start", 0, 0, "start values need a model: name it with --model");
  }
  return s;
}

}  // namespace

std::vector<LoadedCurve> load_csv_curves(const std::string& path, const InputOptions& options, InputFile* opened) {
  const CellRules rules{options.decimal_comma};
  // The text is read into storage this thread keeps for the next file, and split into a
  // table it keeps too; the table views the text.
  thread_local TextBuffer buffer;
  thread_local CsvTable kept;
  struct Shrink {
    ~Shrink() {
      buffer.shrink(KEPT_TEXT);
      kept.shrink(KEPT_CELLS);
    }
  } shrink;
  std::optional<InputFile> own;
  InputFile& file = opened ? *opened : own.emplace(path);
  parse_csv_into(kept, file.read(buffer), path, rules);
  const CsvTable& table = kept;
  if (table.rows.empty()) {
    if (table.header.empty() && table.settings.empty()) throw InputError(path, 0, 0, "empty file: no rows of numbers");
    throw InputError(path, 0, 0, "no numbers: the file has no rows of data");
  }
  const Settings settings = settings_of(table, options, path);
  const std::vector<Column> columns = chosen_columns(table, options.columns, path);
  const Column& time = columns.front();
  // Prose, a listing or another tool's file: not one row holds a time.
  if (std::none_of(table.rows.begin(), table.rows.end(),
                   [&](const CsvRow& r) {
                     return row_number(r, time.index, rules) || clock_seconds(cell_of(r, time.index));
                   }))
    throw InputError(path, 0, 0, "no numbers: not a curve's CSV (no row holds a time in column " + quoted_input(time.name) + ")");
  if (table.too_wide) throw InputError(path, table.too_wide->line, table.too_wide->column, table.too_wide->message);
  check_lengths(table, columns, path);
  // Clock times are read in the file's time unit, or in seconds, the unit of their last field.
  const bool clock = clock_column(table, time, path);
  const TimeUnit clock_unit = settings.unit.value_or(TimeUnit::s);
  // A cell the split read already is taken as it is; any other goes through the rules.
  auto value_of = [&](const CsvRow& row, const Column& column) {
    const double v = row.numbers[column.index];  // the cell is there: it is not empty
    return std::isnan(v) ? number_of(table, row, column, path, rules) : v;
  };
  auto time_of = [&](const CsvRow& row) {
    return clock ? seconds_in(*clock_seconds(cell_of(row, time.index)), clock_unit) : value_of(row, time);
  };
  const std::vector<Column> variables = further_variables(table, columns);
  std::vector<LoadedCurve> curves;
  // The rows of one curve after another in storage this thread keeps.
  thread_local std::vector<Observation> kept_rows;
  for (size_t k = 1; k < columns.size(); ++k) {
    RawCurve raw;
    raw.rows.swap(kept_rows);
    raw.rows.clear();
    raw.label = columns.size() > 2 ? path + ":" + columns[k].name : path;
    raw.s0 = settings.s0;
    raw.s0_source = settings.s0_source;
    raw.s0_line = settings.s0_line;
    raw.x0 = settings.x0;
    raw.ci = settings.ci;
    raw.unit = clock ? clock_unit : settings.unit;
    raw.product = options.observe == "product";
    raw.conc_unit = settings.conc_unit;
    // A list on the command line gives each column its own value.
    const size_t curve = k - 1;
    if (curve < options.s0_each.size()) {
      raw.s0 = options.s0_each[curve];
      raw.s0_source = "--s0";
      raw.s0_line = 0;
    }
    if (curve < options.x0_each.size()) raw.x0 = options.x0_each[curve];
    if (curve < options.ci_each.size()) raw.ci = options.ci_each[curve];
    raw.model = settings.model;
    raw.start = settings.start;
    raw.weighting = settings.weighting;
    raw.rows.reserve(table.rows.size());
    for (const CsvRow& row : table.rows) {
      const bool has_time = !cell_of(row, time.index).empty();
      const bool has_conc = !cell_of(row, columns[k].index).empty();
      if (!has_conc) {  // a missing value of this column: said, not fitted
        if (has_time) raw.left_out.push_back(row.line);
        continue;
      }
      if (!has_time)
        throw InputError(path, row.line, static_cast<int>(time.index) + 1, "no time for the value in column " + quoted_input(columns[k].name));
      raw.rows.push_back({time_of(row), value_of(row, columns[k]), row.line,
                          static_cast<int>(time.index) + 1, static_cast<int>(columns[k].index) + 1});
      for (const Column& v : variables) {
        if (cell_of(row, v.index).empty())
          throw InputError(path, row.line, static_cast<int>(v.index) + 1,
                           "no value in column " + quoted_input(v.name) + ": an observation has every variable");
        raw.rows.back().extra.push_back(number_of(table, row, v, path, rules));
      }
    }
    raw.column = columns[k].name;
    if (raw.rows.empty()) throw InputError(path, 0, 0, "no numbers in column " + quoted_input(columns[k].name));
    curves.push_back(finish_curve(std::move(raw), path));
    if (raw.rows.capacity() * sizeof(Observation) <= KEPT_TEXT) kept_rows.swap(raw.rows);
  }
  return curves;
}

}  // namespace kin::cli
