#include "input/csv_split.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "input/input_rules.hpp"

namespace kin::cli {

void split_cells(std::string_view line, char separator, std::vector<std::string_view>& cells,
                 std::forward_list<std::string>& unquoted) {
  size_t i = 0;
  const bool blanks = separator == ' ';
  if (blanks) line = trim_view(line);
  // The end of the cell from i: the separator (found by memchr), or with blanks a blank.
  auto cell_end = [&](size_t i) {
    if (blanks) {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
      return i;
    }
    return std::min(line.find(separator, i), line.size());
  };
  while (true) {
    size_t start = i;
    while (i < line.size() && line[i] == ' ' && !blanks) ++i;
    if (i < line.size() && line[i] == '"') {
      std::string cell;
      ++i;
      while (i < line.size()) {
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            cell += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        cell += line[i++];
      }
      size_t end = i;
      i = cell_end(i);
      cell += trim_view(line.substr(end, i - end));
      cells.push_back(unquoted.emplace_front(std::move(cell)));
    } else {
      i = cell_end(start);
      cells.push_back(trim_view(line.substr(start, i - start)));
    }
    if (i >= line.size()) break;
    ++i;
    if (blanks)
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  }
}

bool split_plain_row(std::string_view line, char separator, std::vector<std::string_view>& cells,
                     std::vector<double>& numbers) {
  const size_t first = cells.size();
  const bool blanks = separator == ' ';
  const char* p = line.data();
  const char* const end = p + line.size();
  auto refuse = [&] {
    cells.resize(first);
    numbers.resize(first);
    return false;
  };
  if (p == end) return refuse();
  while (true) {
    // As the general split does, spaces before a cell are skipped, between runs of
    // blanks there are none, and a cell of spaces alone is empty.
    if (!blanks)
      while (p < end && *p == ' ') ++p;
    if (p == end || *p == separator) {
      if (blanks) return refuse();
      cells.emplace_back();
      numbers.push_back(std::numeric_limits<double>::quiet_NaN());
    } else {
      // One '+' is allowed before the number, as read_number allows it.
      const char* digits = *p == '+' ? p + 1 : p;
      double v = 0;
      const auto [stop, ec] = std::from_chars(digits, end, v, std::chars_format::general);
      const bool ends_cell = stop == end || *stop == separator || (blanks && *stop == '\t');
      if (ec != std::errc() || !ends_cell || !std::isfinite(v)) return refuse();
      cells.emplace_back(p, static_cast<size_t>(stop - p));
      numbers.push_back(v);
      p = stop;
    }
    if (p == end) return true;
    ++p;  // the separator
    if (blanks)
      while (p < end && (*p == ' ' || *p == '\t')) ++p;
  }
}

}  // namespace kin::cli
