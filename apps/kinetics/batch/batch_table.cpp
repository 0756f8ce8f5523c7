#include "batch/batch_table.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "batch/summary_cells.hpp"

namespace kin::cli {
namespace {

// Shortest text that reads back as the same double; a value that is not finite is no
// result and stays an empty cell.
std::string number(double v) { return std::isfinite(v) ? fmt::format("{}", v) : std::string(); }
std::string number(const std::optional<double>& v) { return v ? number(*v) : std::string(); }

// Four significant digits, as a person reads a combination.
std::string short_number(const std::optional<double>& v) {
  return v && std::isfinite(*v) ? fmt::format("{:.4g}", *v) : std::string();
}

std::string combinations_cell(const std::vector<analysis::Combination>& combinations) {
  std::string text;
  for (const analysis::Combination& c : combinations) {
    if (!text.empty()) text += ';';
    text += fmt::format("{}={}[{},{}]", c.expression, short_number(c.value), short_number(c.interval.lower),
                        short_number(c.interval.upper));
  }
  return text;
}

// An error message on one line, so a row is always one record.
std::string one_line(std::string_view text) {
  std::string out(text);
  for (char& ch : out)
    if (ch == '\n' || ch == '\r') ch = ' ';
  return out;
}

void append(std::string& row, std::string_view cell) {
  row += ',';
  row += csv_cell(cell);
}

// A cell of text from outside: a file name, a column name, an error.
void append_text(std::string& row, std::string_view text) { append(row, spreadsheet_text(text)); }

std::string row_start(const RowSource& source, const analysis::ModelInfo& model, int n, std::string_view termination) {
  std::string row = csv_cell(spreadsheet_text(source.file));
  append_text(row, source.column);
  append(row, model.name);
  append(row, n >= 0 ? std::to_string(n) : std::string());
  append(row, termination);
  return row;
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
  std::string row = row_start(source, model, result.n, analysis::to_string(result.termination));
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
    append(row, at_limit ? std::string() : number(p->value));
    append(row, number(p->se));
    append(row, number(p->profile.lower));
    append(row, number(p->profile.upper));
    append(row, at_limit ? fmt::format("{} ({} -> {}: {})", analysis::to_string(p->verdict), name,
                                       p->limit == analysis::Limit::infinity ? "infinity" : "0", p->limiting)
                         : std::string(analysis::to_string(p->verdict)));
  }
  append(row, number(result.rss));
  append(row, number(result.aicc));
  append_text(row, combinations_cell(result.combinations));
  std::string error;
  // Held values are no fit, and the row says so.
  const bool held = !result.parameters.empty() &&
                    std::all_of(result.parameters.begin(), result.parameters.end(), [](const auto& p) { return p.fixed; });
  if (result.termination != analysis::Termination::converged || held)
    error = result.message.empty() ? std::string(analysis::to_string(result.termination)) : result.message;
  append_text(row, one_line(error));
  if (diagnostics) {
    const analysis::CurveResult* c = result.curves.size() == 1 ? &result.curves.front() : nullptr;
    append(row, c && c->positive + c->negative > 0 ? std::to_string(c->runs) : "");
    append(row, c ? number(c->runs_p) : "");
    append(row, c ? number(c->autocorrelation) : "");
  }
  return row;
}

std::string error_row(const RowSource& source, const analysis::ModelInfo& model, std::string_view error, int n,
                      bool diagnostics) {
  std::string row = row_start(source, model, n, analysis::to_string(analysis::Termination::failed));
  row += std::string(5 * model.parameters.size() + 3, ',');  // parameters, rss, aicc, combinations
  append_text(row, one_line(error));
  if (diagnostics) row += ",,,";
  return row;
}

std::string interrupted_row(const RowSource& source, const analysis::ModelInfo& model, bool diagnostics) {
  std::string row = row_start(source, model, -1, INTERRUPTED);
  row += std::string(5 * model.parameters.size() + 3, ',');
  append(row, "not fitted: the batch was interrupted");
  if (diagnostics) row += ",,,";
  return row;
}

std::string csv_cell(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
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
