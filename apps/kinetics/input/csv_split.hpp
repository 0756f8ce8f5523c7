#pragma once
// A line of a CSV split into its cells. The general split knows quotes; a data row of
// plain numbers is read in one pass, each cell ending where its number ends, so that
// the row is split and converted at once. A row with anything else in it (a quote, a
// marker, a clock time, a decimal comma, a unit, a blank before a separator) is left
// to the general split and the cell rules, which say what it holds.

#include <forward_list>
#include <string>
#include <string_view>
#include <vector>

namespace kin::cli {

// Appends the cells of one line (trimmed) to `cells`, trimmed. A cell in double quotes
// may hold the separator; "" is a quote. A cell whose quotes are undone is kept in
// `unquoted`, every other cell is a view of the line. The separator ' ' stands for runs
// of blanks.
void split_cells(std::string_view line, char separator, std::vector<std::string_view>& cells,
                 std::forward_list<std::string>& unquoted);

// Appends the cells of `line` (trimmed; `separator` as the file's first row chose it,
// ' ' for runs of blanks) to `cells` and their numbers to `numbers`, an empty cell with
// NaN, and says true; where any cell is something else it adds nothing and says false.
// A number taken is the one read_number() gives the same cell, and the cell's view is
// the one split_cells() gives.
bool split_plain_row(std::string_view line, char separator, std::vector<std::string_view>& cells,
                     std::vector<double>& numbers);

}  // namespace kin::cli
