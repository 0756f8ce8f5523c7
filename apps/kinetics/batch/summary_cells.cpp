/*
 * Marks cells a spreadsheet could take for formulas, undoes that mark, and splits CSV text into
 * records numbered by their first line.
 */
#include "batch/summary_cells.hpp"

namespace kin::cli {

bool spreadsheet_marked(std::string_view text) {
  // The apostrophe counts too: text starting with one gets a second, so from_spreadsheet_text()
  // gives back the original.
  return !text.empty() && std::string_view("=+-@\t\r'").find(text.front()) != std::string_view::npos;
}

std::string spreadsheet_text(std::string_view text) {
  if (spreadsheet_marked(text)) return SPREADSHEET_MARK + std::string(text);
  return std::string(text);
}

std::string from_spreadsheet_text(std::string_view cell) {
  if (!cell.empty() && cell.front() == '\'') cell.remove_prefix(1);
  return std::string(cell);
}

CsvRecords csv_records(std::string_view text) {
  CsvRecords out;
  bool quoted = false;
  size_t begin = 0;
  int line = 1, first_line = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '"') quoted = !quoted;  // a doubled quote toggles twice
    if (ch != '\n') continue;
    ++line;
    // A quoted line end is already counted in line, so the next record's first_line stays right.
    if (quoted) continue;
    std::string_view record = text.substr(begin, i - begin);
    // CR LF line ends, and stray CRs before them, are no part of the record.
    while (!record.empty() && record.back() == '\r') record.remove_suffix(1);
    out.records.push_back({record, first_line});
    begin = i + 1;
    first_line = line;
  }
  if (begin < text.size()) {
    // The last record has no line end: "a\nb" gives a and b, torn.
    out.records.push_back({text.substr(begin), first_line});
    out.torn = true;
  }
  out.torn = out.torn || quoted;
  return out;
}

}  // namespace kin::cli
