#pragma once
// The cells of a CSV as a spreadsheet or a plate reader writes them: markers of a missing
// value, clock times, decimal commas, and the advice a refused cell needs.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input/input.hpp"

namespace kin::cli {

// NA, N/A or #N/A in any case: a missing value, like an empty cell.
bool is_missing_marker(std::string_view cell);

// A clock time "h:mm:ss" or "mm:ss" (seconds may have a fraction) in seconds; none for
// any other text.
std::optional<double> clock_seconds(std::string_view cell);

// The time `seconds` in `unit`.
double seconds_in(double seconds, TimeUnit unit);

// How the cells of a file are read.
struct CellRules {
  bool decimal_comma = false;  // "0,5" is 0.5
};

// The cell as a number under the rules; none when it holds none.
std::optional<double> cell_number(std::string_view cell, const CellRules& rules);

// Why a cell that holds no number was refused, with what to do where a spreadsheet is the
// likely cause: a decimal comma, or a units row under the header (`row` holds every cell
// of its line; `first_row` says it is the first row after the header).
std::string cell_problem(std::string_view cell, std::span<const std::string_view> row, bool first_row,
                         const CellRules& rules);

}  // namespace kin::cli
