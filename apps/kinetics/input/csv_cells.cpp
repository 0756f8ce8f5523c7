#include "input/csv_cells.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "input/csv_table.hpp"
#include "input/input_rules.hpp"
#include "output/message_text.hpp"

namespace kin::cli {
namespace {

// Digits only, at least one: a field of a clock time. Nine digits at most, so the value
// is a whole number a double holds exactly.
std::optional<double> whole_field(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return static_cast<double>(value);
}

}  // namespace

bool is_missing_marker(std::string_view cell) {
  const std::string_view c = trim_view(cell);
  // A number or a time is told from the three markers by its size or its first character.
  if (c.size() < 2 || c.size() > 4 || (c.front() != 'n' && c.front() != 'N' && c.front() != '#')) return false;
  return same_any_case(c, "na") || same_any_case(c, "n/a") || same_any_case(c, "#n/a");
}

std::optional<double> clock_seconds(std::string_view cell) {
  if (cell.find(':') == std::string_view::npos) return std::nullopt;  // a number: no clock time, at no cost
  cell = trim_view(cell);
  // Two or three fields.
  std::array<std::string_view, 3> fields;
  size_t count = 0, pos = 0;
  while (true) {
    const size_t colon = cell.find(':', pos);
    if (colon == std::string_view::npos && count == 0) return std::nullopt;
    if (count == fields.size()) return std::nullopt;
    fields[count++] = cell.substr(pos, colon == std::string_view::npos ? std::string_view::npos : colon - pos);
    if (colon == std::string_view::npos) break;
    pos = colon + 1;
  }
  // The last field: seconds below 60, with a fraction where the reader writes one.
  const std::string_view last = fields[count - 1];
  const size_t dot = last.find('.');
  std::optional<double> seconds = whole_field(last.substr(0, dot));
  if (!seconds || last.substr(0, dot).size() != 2 || *seconds >= 60) return std::nullopt;
  if (dot != std::string_view::npos) {
    std::optional<double> fraction = whole_field(last.substr(dot + 1));
    if (!fraction) return std::nullopt;
    seconds = *seconds + *fraction / std::pow(10.0, static_cast<double>(last.size() - dot - 1));
  }
  double total = *seconds;
  double scale = 60;
  for (size_t i = count - 1; i-- > 0;) {
    std::optional<double> v = whole_field(fields[i]);
    // Minutes below 60 where hours stand before them.
    if (!v || (i > 0 && (fields[i].size() != 2 || *v >= 60))) return std::nullopt;
    total += *v * scale;
    scale *= 60;
  }
  return total;
}

double seconds_in(double seconds, TimeUnit unit) {
  switch (unit) {
    case TimeUnit::s: return seconds;
    case TimeUnit::min: return seconds / 60;
    case TimeUnit::h: return seconds / 3600;
    case TimeUnit::d: return seconds / 86400;
  }
  return seconds;
}

std::optional<double> cell_number(std::string_view cell, const CellRules& rules) {
  if (!rules.decimal_comma || cell.find(',') == std::string_view::npos) return read_number(cell);
  std::string text(cell);
  std::replace(text.begin(), text.end(), ',', '.');
  return read_number(text);
}

std::string cell_problem(std::string_view cell, std::span<const std::string_view> row, bool first_row,
                         const CellRules& rules) {
  const std::string quoted = quoted_input(cell);
  double ignored = 0;
  std::string_view digits = !cell.empty() && cell.front() == '+' ? cell.substr(1) : cell;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), ignored);
  if (end == digits.data() + digits.size() && !digits.empty() && (ec == std::errc() || ec == std::errc::result_out_of_range))
    return number_problem(cell) + ": " + quoted;  // too large, too small or not finite
  const std::string text = "not a number: " + quoted;
  if (!rules.decimal_comma && cell.find(',') != std::string_view::npos && cell_number(cell, {true}))
    return text + "; decimal commas are not read: export the sheet with decimal points (a number format or language "
                  "that writes 0.5), or read it with --decimal-comma, its cells separated by ';' or tabs";
  const bool no_numbers = std::none_of(row.begin(), row.end(), [&](std::string_view c) { return cell_number(c, rules).has_value(); });
  if (first_row && no_numbers)
    return text + "; a row of units under the header? make it a comment line, beginning with #";
  return text;
}

}  // namespace kin::cli
