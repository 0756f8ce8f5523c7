#pragma once
// A CSV file as text cells with their line numbers: `#` comment lines (the settings among
// them), an optional header row, and the data rows. No number is read here. The cells are
// views into the file's text, which the table keeps: a file of thousands of rows is split
// without a string or a vector per row.

#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/csv_cells.hpp"

namespace kin::cli {

struct CsvSetting {
  std::string value;
  int line = 0;
};

struct CsvRow {
  int line = 0;
  std::span<const std::string_view> cells;  // trimmed, surrounding quotes removed
  // The cells read as numbers while the row was split, one for each cell; NaN where a
  // cell was not (see row_number).
  std::span<const double> numbers;
};

struct CsvProblem {
  int line = 0, column = 0;
  std::string message;
};

// Move-only: the rows view storage the table owns.
struct CsvTable {
  CsvTable() = default;
  CsvTable(CsvTable&&) = default;
  CsvTable& operator=(CsvTable&&) = default;

  // Comment lines whose whole text is "KEY = VALUE" for one of the known keys, by the
  // key in lower case: s0, x0, ci, time-unit, conc-unit, weighting, start, model.
  std::map<std::string, CsvSetting, std::less<>> settings;
  // Comment lines "KEY = VALUE" for s0, x0 or ci whose value is no number, by the key:
  // not read, so an error that needs the value can say why.
  std::map<std::string, CsvSetting, std::less<>> unread;
  std::vector<std::string> header;  // empty when the first row holds numbers
  int header_line = 0;
  std::vector<CsvRow> rows;
  // The first row with more cells than the header: the reader refuses it once it knows
  // the file is meant as a curve.
  std::optional<CsvProblem> too_wide;

  // What the rows' cells view: the file's text, every row's cells one after the other,
  // and the cells whose quotes had to be undone.
  std::unique_ptr<const std::string> text;
  std::vector<std::string_view> cell_store;
  std::vector<double> number_store;
  std::forward_list<std::string> unquoted;  // nothing allocated where no cell is quoted
  // Each row's cells as (first, count) in cell_store while the text is split (the store
  // may move as it grows).
  std::vector<std::pair<size_t, size_t>> row_cells;

  // Empty again, its storage kept for the next file (a thread reads one after another).
  void clear();
  // Lets go of the storage of more than `most` cells (or half as many rows), so that one
  // large file is not held for good.
  void shrink(size_t most);
};

// The whole text of a file (at most MAX_FILE bytes; a directory, a missing file, a
// binary file are refused; a pipe nobody writes to reads as empty). Throws InputError.
inline constexpr size_t MAX_FILE = size_t{64} << 20;
std::string read_text_file(const std::string& path);

// The same for a file of another kind and size: `limit` bytes at most, `what` says what
// the file should be ("a batch summary") when it is larger.
std::string read_text_file(const std::string& path, size_t limit, const char* what);

// Storage for the bytes of one file after another, kept from file to file: reading a
// file into it allocates nothing and zeroes nothing where the last file was as large.
class TextBuffer {
 public:
  // Room for `size` bytes, the first `kept` of them as they were.
  char* room(size_t size, size_t kept);
  // Lets go of storage beyond `most` bytes, so that one large file is not held for good.
  void shrink(size_t most);

 private:
  std::unique_ptr<char[]> data_;
  size_t capacity_ = 0;
};

// A file opened to be read, its size known from the open descriptor: a batch learns what
// a file will hold before it reads it, with one open, one fstat, one read and one close
// in all. Opening never throws; read() throws the InputError read_text_file() would.
class InputFile {
 public:
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;

  const std::string& path() const { return path_; }
  // The bytes of a regular file; 0 for anything else (it is read as a pipe is) or where
  // it could not be opened.
  std::uintmax_t size() const;
  // The whole text (once), as read_text_file(path(), limit, what).
  std::string read(size_t limit = MAX_FILE, const char* what = "a file of one curve");
  // The same into `buffer`: the text stays there until the buffer is used again.
  std::string_view read(TextBuffer& buffer, size_t limit = MAX_FILE, const char* what = "a file of one curve");

 private:
  std::string path_;
  int fd_ = -1;
  int open_error_ = 0;  // errno of the open
  bool known_ = false;  // the fstat succeeded
  struct stat_fields {
    bool directory = false, regular = false;
    std::uintmax_t size = 0;
  } stat_;
};

// Splits the text into the table; `path` names the file in errors. The separator is
// the first of comma, tab and semicolon found in the first row, else runs of blanks.
// With decimal commas the separator is one of tab and semicolon. Cells NA, N/A and #N/A
// are empty.
CsvTable parse_csv(std::string text, const std::string& path, const CellRules& rules = {});
// The same on a text the caller keeps while the table is used: the table does not own it.
CsvTable parse_csv_view(std::string_view text, const std::string& path, const CellRules& rules = {});
// The same into a table whose storage is used again (cleared first): no allocation where
// the table held a file as large before.
void parse_csv_into(CsvTable& table, std::string_view text, const std::string& path, const CellRules& rules = {});

// A cell read as a number: the whole cell, finite. No value otherwise.
std::optional<double> read_number(std::string_view cell);

// The cell `index` of a row (an empty one beyond its end) as cell_number() reads it
// under the file's rules; a number the split read already is taken as it is.
std::optional<double> row_number(const CsvRow& row, size_t index, const CellRules& rules);

// Why a cell that read_number refuses is no number, in words after "is ": "not a
// number", "not a finite number", "too large a number (beyond 1.8e308)", "too small a
// number (it underflows to 0)", "a number followed by \"mg/L\" (...)".
std::string number_problem(std::string_view cell);

}  // namespace kin::cli
