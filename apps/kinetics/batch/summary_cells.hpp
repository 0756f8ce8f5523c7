#pragma once
// What the summary CSV needs beyond plain cells: its records found whole (a quoted cell
// may hold a line end), text cells a spreadsheet shows as text, and the mark of a row
// whose curve an interrupt left unfitted.

#include <string>
#include <string_view>
#include <vector>

namespace kin::cli {

// A text cell (a file name, a column name, an error) as a spreadsheet shows it: one that
// begins with = + - @ (a formula to a spreadsheet), a tab, a CR or an apostrophe gets an
// apostrophe in front, which spreadsheets hide and take as "this is text". Numbers are
// never written through here, so "-1.5" stays a number.
std::string spreadsheet_text(std::string_view text);
// Whether spreadsheet_text() puts the mark in front of `text`.
bool spreadsheet_marked(std::string_view text);
inline constexpr char SPREADSHEET_MARK = '\'';
// The text again: a leading apostrophe removed.
std::string from_spreadsheet_text(std::string_view cell);

// One record of a CSV text and the line it begins on (1-based).
struct CsvRecord {
  std::string_view text;  // without its line end (and the CRs before it)
  int line = 0;
};

// The records of a CSV text, split at line ends outside quoted cells. `torn` is set when
// the text does not end with a line end or ends inside a quoted cell: its last record
// was cut short.
struct CsvRecords {
  std::vector<CsvRecord> records;
  bool torn = false;
};
CsvRecords csv_records(std::string_view text);

// The termination cell of a curve that was not fitted because the run was interrupted.
// A summary holding such a row is partial, and merge refuses it.
inline constexpr std::string_view INTERRUPTED = "interrupted";

}  // namespace kin::cli
