#include "batch/batch_table.hpp"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "batch/summary_cells.hpp"

namespace kin::cli {
namespace {

// A row is written into one string, cell after cell, without a string per cell.
using Out = std::back_insert_iterator<std::string>;

// Shortest text that reads back as the same double (at most 24 characters); a value that
// is not finite is no result and stays an empty cell.
void put_number(std::string& row, double v) {
  if (!std::isfinite(v)) return;
  char text[32];
  row.append(text, fmt::format_to(text, FMT_COMPILE("{}"), v));
}
void put_number(std::string& row, const std::optional<double>& v) {
  if (v) put_number(row, *v);
}

// Four significant digits, as a person reads a combination.
void put_short_number(std::string& row, const std::optional<double>& v) {
  if (v && std::isfinite(*v)) fmt::format_to(Out(row), "{:.4g}", *v);
}

std::string combinations_cell(const std::vector<analysis::Combination>& combinations) {
  std::string text;
  for (const analysis::Combination& c : combinations) {
    if (!text.empty()) text += ';';
    text += c.expression;
    text += '=';
    put_short_number(text, c.value);
    text += '[';
    put_short_number(text, c.interval.lower);
    text += ',';
    put_short_number(text, c.interval.upper);
    text += ']';
  }
  return text;
}

// One CSV cell appended: quoted when it holds a comma, a quote or a line end (quotes
// doubled), with `mark` (a spreadsheet's apostrophe) in front where it is not 0.
void put_cell(std::string& row, std::string_view text, char mark = 0) {
  const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
  if (quoted) row += '"';
  if (mark) row += mark;
  if (!quoted) {
    row += text;
    return;
  }
  for (char ch : text) {
    if (ch == '"') row += '"';
    row += ch;
  }
  row += '"';
}

// A cell of text from outside (a file name, a column name, an error), as
// spreadsheet_text() shows it. `one_line`: line ends become blanks first, so that an
// error message keeps its row one record.
void put_text(std::string& row, std::string_view text, bool one_line = false) {
  if (one_line && text.find_first_of("\r\n") != std::string_view::npos) {
    std::string flat(text);
    for (char& ch : flat)
      if (ch == '\n' || ch == '\r') ch = ' ';
    return put_text(row, flat);
  }
  put_cell(row, text, spreadsheet_marked(text) ? SPREADSHEET_MARK : 0);
}

void row_start(std::string& row, const RowSource& source, const analysis::ModelInfo& model, int n,
               std::string_view termination) {
  row.reserve(512);  // a row of three parameters and its line end, without growing
  put_text(row, source.file);
  row += ',';
  put_text(row, source.column);
  row += ',';
  put_cell(row, model.name);
  row += ',';
  if (n >= 0) fmt::format_to(Out(row), "{}", n);
  row += ',';
  put_cell(row, termination);
}

}  // namespace

std::string batch_header(const analysis::ModelInfo& model, bool diagnostics) {
  std::string header = "file,column,model,n,termination";
  for (const std::string& name : model.parameters)
    header += fmt::format(",{0},{0}_se,{0}_lower,{0}_upper,{0}_verdict", name);
  header += ",rss,aicc,combinations,error";
  if (diagnostics) header += ",runs,runs_p,autocorrelation";
  return header;
}

std::string result_row(const RowSource& source, const analysis::ModelInfo& model, const analysis::Result& result,
                       bool diagnostics) {
  std::string row;
  row_start(row, source, model, result.n, analysis::to_string(result.termination));
  for (const std::string& name : model.parameters) {
    const analysis::ParameterResult* p = nullptr;
    for (const analysis::ParameterResult& q : result.parameters)
      if (q.name == name) p = &q;
    if (!p) {
      row += ",,,,,";
      continue;
    }
    // An estimate that ran off leaves its cell empty; the verdict says why.
    const bool at_limit = p->limit != analysis::Limit::none;
    row += ',';
    if (!at_limit) put_number(row, p->value);
    row += ',';
    put_number(row, p->se);
    row += ',';
    put_number(row, p->profile.lower);
    row += ',';
    put_number(row, p->profile.upper);
    row += ',';
    if (at_limit)
      put_cell(row, fmt::format("{} ({} -> {}: {})", analysis::to_string(p->verdict), name,
                                p->limit == analysis::Limit::infinity ? "infinity" : "0", p->limiting));
    else
      put_cell(row, analysis::to_string(p->verdict));
  }
  row += ',';
  put_number(row, result.rss);
  row += ',';
  put_number(row, result.aicc);
  row += ',';
  if (!result.combinations.empty()) put_text(row, combinations_cell(result.combinations));
  // Held values are no fit, and the row says so.
  const bool held = !result.parameters.empty() &&
                    std::all_of(result.parameters.begin(), result.parameters.end(), [](const auto& p) { return p.fixed; });
  row += ',';
  if (result.termination != analysis::Termination::converged || held)
    put_text(row, result.message.empty() ? analysis::to_string(result.termination) : std::string_view(result.message),
             true);
  if (diagnostics) {
    const analysis::CurveResult* c = result.curves.size() == 1 ? &result.curves.front() : nullptr;
    row += ',';
    if (c && c->positive + c->negative > 0) fmt::format_to(Out(row), "{}", c->runs);
    row += ',';
    if (c) put_number(row, c->runs_p);
    row += ',';
    if (c) put_number(row, c->autocorrelation);
  }
  return row;
}

std::string error_row(const RowSource& source, const analysis::ModelInfo& model, std::string_view error, int n,
                      bool diagnostics) {
  std::string row;
  row_start(row, source, model, n, analysis::to_string(analysis::Termination::failed));
  row.append(5 * model.parameters.size() + 3, ',');  // parameters, rss, aicc, combinations
  row += ',';
  put_text(row, error, true);
  if (diagnostics) row += ",,,";
  return row;
}

std::string interrupted_row(const RowSource& source, const analysis::ModelInfo& model, bool diagnostics) {
  std::string row;
  row_start(row, source, model, -1, INTERRUPTED);
  row.append(5 * model.parameters.size() + 3, ',');
  row += ',';
  put_cell(row, "not fitted: the batch was interrupted");
  if (diagnostics) row += ",,,";
  return row;
}

std::string csv_cell(std::string_view text) {
  std::string out;
  put_cell(out, text);
  return out;
}

bool parse_csv_record(std::string_view line, std::vector<std::string>& cells) {
  cells.assign(1, std::string());
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char ch = line[i];
    if (quoted) {
      if (ch != '"') {
        cells.back() += ch;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        cells.back() += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (ch == '"') {
      quoted = true;
    } else if (ch == ',') {
      cells.emplace_back();
    } else {
      cells.back() += ch;
    }
  }
  return !quoted;
}

}  // namespace kin::cli
