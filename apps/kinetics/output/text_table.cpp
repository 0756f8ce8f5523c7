/*
 * Formats the pieces of a plain-text report: padded columns, numbers with a dash for a missing
 * value, units in words, and estimates that may have run off to a limit.
 */
#include "output/text_table.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kin::cli {

std::string aligned(const std::vector<std::vector<std::string>>& rows, int indent) {
  std::vector<size_t> width;
  // Widths need a full pass before any line is written. Rows may differ in length; a short row
  // leaves the columns it lacks alone.
  for (const auto& row : rows) {
    if (row.size() > width.size()) width.resize(row.size(), 0);
    for (size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], row[i].size());
  }
  std::string text;
  for (const auto& row : rows) {
    std::string line(static_cast<size_t>(indent), ' ');
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      // The last cell of a row gets no padding, so lines end without blanks.
      if (i + 1 < row.size()) line += std::string(width[i] - row[i].size() + 2, ' ');
    }
    text += line + "\n";
  }
  return text;
}

std::string sig(std::optional<double> value, int digits) {
  if (!value || !std::isfinite(*value)) return "-";
  return fmt::format("{:.{}g}", *value, digits);
}

std::string unit_words(const std::string& unit) {
  static constexpr std::pair<std::string_view, std::string_view> WORDS[] = {
      {"/s", "second"}, {"/min", "minute"}, {"/h", "hour"}, {"/d", "day"}};
  for (auto [ending, word] : WORDS) {
    // Only the ending counts: "mg/L" has no time ending and comes back unchanged.
    if (unit.size() < ending.size() || unit.compare(unit.size() - ending.size(), ending.size(), ending) != 0) continue;
    const std::string per = unit.substr(0, unit.size() - ending.size());
    return (per == "1" ? "per " : per + " per ") + std::string(word);
  }
  return unit;
}

std::string estimate_text(double value, analysis::Limit limit, int digits) {
  if (limit == analysis::Limit::infinity) return "-> infinity";
  if (limit == analysis::Limit::zero) return "-> 0";
  return sig(value, digits);
}

}  // namespace kin::cli
