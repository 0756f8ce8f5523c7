#pragma once
// The batch summary table: one CSV row per curve under a fixed header that scripts rely
// on. Numbers are written in their shortest round-trip form, so a row depends only on the
// fit's result, never on the thread or the machine slice that produced it.

#include <string>
#include <string_view>
#include <vector>

#include "kinetics/analysis.hpp"

namespace kin::cli {

// file,column,model,n,termination, NAME,NAME_se,NAME_lower,NAME_upper,NAME_verdict per
// parameter, then rss,aicc,combinations,error; with diagnostics then runs,runs_p,
// autocorrelation (the residuals' runs test and lag-1 autocorrelation). The default
// header stays as scripts know it.
std::string batch_header(const analysis::ModelInfo& model, bool diagnostics = false);

// Where a row's curve came from.
struct RowSource {
  std::string file;
  std::string column;  // the concentration column's name; empty for a data file
};

std::string result_row(const RowSource& source, const analysis::ModelInfo& model, const analysis::Result& result,
                       bool diagnostics = false);

// A curve that could not be read or fitted: its source, the model, n when known, the error.
std::string error_row(const RowSource& source, const analysis::ModelInfo& model, std::string_view error,
                      int n = -1, bool diagnostics = false);

// A curve (or a file not yet read) that an interrupt left unfitted: its termination is
// INTERRUPTED, which marks the summary as partial.
std::string interrupted_row(const RowSource& source, const analysis::ModelInfo& model, bool diagnostics = false);

// One CSV cell: quoted when it holds a comma, a quote or a line end (quotes doubled).
std::string csv_cell(std::string_view text);

// The cells of one CSV record (a line without its end); quoted cells are unquoted.
// False when a quote is left open.
bool parse_csv_record(std::string_view line, std::vector<std::string>& cells);

}  // namespace kin::cli
