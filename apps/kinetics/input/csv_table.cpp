#include "input/csv_table.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "input/csv_cells.hpp"
#include "input/csv_split.hpp"
#include "input/input_rules.hpp"
#include "output/message_text.hpp"

namespace kin::cli {
namespace {

std::string_view trim(std::string_view s) { return trim_view(s); }


// Closes the descriptor on every way out.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// With decimal commas a comma is part of a number, never a separator.
char separator_of(std::string_view line, const CellRules& rules) {
  for (char c : {',', '\t', ';'})
    if (line.find(c) != std::string_view::npos && !(c == ',' && rules.decimal_comma)) return c;
  return ' ';
}

// A cell a data row may hold: a number, a clock time, a missing value.
bool data_cell(std::string_view cell, const CellRules& rules) {
  return cell_number(cell, rules) || clock_seconds(cell) || is_missing_marker(cell);
}

// Cells beyond the header's are refused: dropped, they would lose data, and a row of
// decimal commas ("0,5,96,68") has more cells than its header.
void check_width(CsvTable& table, int line, std::span<const std::string_view> cells, char separator,
                 std::string_view content) {
  if (table.header.empty() || cells.size() <= table.header.size() || table.too_wide) return;
  size_t last = cells.size();
  while (last > table.header.size() && cells[last - 1].empty()) --last;
  if (last <= table.header.size()) return;
  std::string message = fmt::format("{} cells where the header (line {}) has {}: {}", last, table.header_line,
                                    table.header.size(), quoted_input(content));
  if (separator == ',')
    message += "; decimal commas? they are not read: export the sheet with decimal points, or with ';' between "
               "the cells and read it with --decimal-comma";
  else
    message += ": name every column in the header, or remove the extra cells";
  table.too_wide = CsvProblem{line, static_cast<int>(table.header.size()) + 1, message};
}

// A comment's whole text as KEY = VALUE for a known key; anything else is only a comment.
bool is_concentration_key(const std::string& key) { return key == "s0" || key == "x0" || key == "ci"; }

bool setting_of(std::string_view text, std::string& key, std::string& value) {
  size_t eq = text.find('=');
  if (eq == std::string_view::npos) return false;
  key = lower_case(trim(text.substr(0, eq)));
  value = std::string(trim(text.substr(eq + 1)));
  if (value.empty()) return false;
  if (is_concentration_key(key)) return read_number(value).has_value();
  return key == "time-unit" || key == "conc-unit" || key == "weighting" || key == "start" || key == "model";
}

void add_setting(CsvTable& table, const std::string& path, int line, std::string key, std::string value) {
  auto [it, fresh] = table.settings.try_emplace(key, CsvSetting{value, line});
  if (!fresh && it->second.value != value)
    throw InputError(path, line, 0,
                     key + " is set twice, differently (line " + std::to_string(it->second.line) + " and here)");
}

}  // namespace

std::optional<double> read_number(std::string_view cell) {
  cell = trim(cell);
  if (!cell.empty() && cell.front() == '+') cell.remove_prefix(1);
  if (cell.empty() || cell.front() == '+') return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), v, std::chars_format::general);
  if (ec != std::errc() || end != cell.data() + cell.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string number_problem(std::string_view cell) {
  cell = trim(cell);
  std::string_view digits = !cell.empty() && cell.front() == '+' ? cell.substr(1) : cell;
  double value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  const bool whole = !digits.empty() && end == digits.data() + digits.size();
  if (whole && ec == std::errc::result_out_of_range) {
    // from_chars tells neither which way; strtod's value does.
    const double v = std::strtod(std::string(digits).c_str(), nullptr);
    return std::fabs(v) > 1 ? "too large a number (beyond 1.8e308)" : "too small a number (it underflows to 0)";
  }
  if (whole) return "not a finite number";
  if (ec == std::errc() && end != digits.data()) {
    const std::string_view rest = trim(std::string_view(end, static_cast<size_t>(digits.data() + digits.size() - end)));
    return "a number followed by " + quoted_input(rest) + " (a number alone is read; a unit has a line of its own)";
  }
  return "not a number";
}

std::string read_text_file(const std::string& path) { return read_text_file(path, MAX_FILE, "a file of one curve"); }

std::string read_text_file(const std::string& path, size_t limit, const char* what) {
  return InputFile(path).read(limit, what);
}

InputFile::InputFile(const std::string& path) : path_(path) {
  // Opened without waiting, so that a pipe nobody writes to reads as empty, not as a hang.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    open_error_ = errno;
    return;
  }
  struct stat st;
  known_ = ::fstat(fd_, &st) == 0;
  if (known_) stat_ = {S_ISDIR(st.st_mode), S_ISREG(st.st_mode), static_cast<std::uintmax_t>(st.st_size)};
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

InputFile::InputFile(InputFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), open_error_(other.open_error_), known_(other.known_),
      stat_(other.stat_) {
  other.fd_ = -1;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this == &other) return *this;
  if (fd_ >= 0) ::close(fd_);
  path_ = std::move(other.path_);
  fd_ = std::exchange(other.fd_, -1);
  open_error_ = other.open_error_;
  known_ = other.known_;
  stat_ = other.stat_;
  return *this;
}

std::uintmax_t InputFile::size() const { return fd_ >= 0 && known_ && stat_.regular ? stat_.size : 0; }

char* TextBuffer::room(size_t size, size_t kept) {
  if (size > capacity_) {
    const size_t capacity = std::max(size, 2 * capacity_);
    std::unique_ptr<char[]> data(new char[capacity]);  // left uninitialised: read() fills it
    if (kept > 0) std::memcpy(data.get(), data_.get(), kept);
    data_ = std::move(data);
    capacity_ = capacity;
  }
  return data_.get();
}

void TextBuffer::shrink(size_t most) {
  if (capacity_ <= most) return;
  data_.reset();
  capacity_ = 0;
}

std::string InputFile::read(size_t limit, const char* what) {
  TextBuffer buffer;
  return std::string(read(buffer, limit, what));
}

std::string_view InputFile::read(TextBuffer& buffer, size_t limit, const char* what) {
  if (fd_ < 0) throw InputError(path_, 0, 0, std::string("cannot open: ") + std::strerror(open_error_));
  const Fd file{fd_};  // closed on every way out, read once
  fd_ = -1;
  if (known_ && stat_.directory) throw InputError(path_, 0, 0, "is a directory, not a file");
  // A regular file never waits, whatever the flag; it is read in one call of its size and
  // a byte more, whose short count shows the end. (A file that says it is empty, as those
  // of /proc do, is read as a pipe is.)
  const bool regular = known_ && stat_.regular && stat_.size > 0;
  if (!regular) {
    int flags = ::fcntl(file.fd, F_GETFL);
    if (flags >= 0) ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  const size_t chunk = regular ? static_cast<size_t>(std::min<std::uintmax_t>(stat_.size, limit)) + 1 : size_t{1} << 16;
  size_t size = 0;
  char* text = nullptr;
  while (true) {
    text = buffer.room(size + chunk, size);
    ssize_t n = ::read(file.fd, text + size, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw InputError(path_, 0, 0, std::string("cannot read: ") + std::strerror(errno));
    if (n == 0) break;
    const size_t had = size;
    size += static_cast<size_t>(n);
    // A device of zeros is refused at its first bytes, not after the whole limit.
    if (const void* nul = std::memchr(text + had, '\0', static_cast<size_t>(n))) {
      const size_t at = static_cast<size_t>(static_cast<const char*>(nul) - text);
      const int line = 1 + static_cast<int>(std::count(text, text + at, '\n'));
      throw InputError(path_, line, 0, "not a text file (a NUL byte)");
    }
    if (size > limit) throw InputError(path_, 0, 0, fmt::format("larger than {} MiB: not {}", limit >> 20, what));
    if (regular && static_cast<size_t>(n) < chunk) break;
  }
  return {text, size};
}

std::optional<double> row_number(const CsvRow& row, size_t index, const CellRules& rules) {
  if (index >= row.cells.size()) return std::nullopt;
  if (const double v = row.numbers[index]; !std::isnan(v)) return v;
  return cell_number(row.cells[index], rules);
}

CsvTable parse_csv(std::string text, const std::string& path, const CellRules& rules) {
  auto owned = std::make_unique<const std::string>(std::move(text));
  const std::string_view view(*owned);
  CsvTable table = parse_csv_view(view, path, rules);
  table.text = std::move(owned);
  return table;
}

CsvTable parse_csv_view(std::string_view text, const std::string& path, const CellRules& rules) {
  CsvTable table;
  parse_csv_into(table, text, path, rules);
  return table;
}

void CsvTable::clear() {
  settings.clear();
  unread.clear();
  header.clear();
  header_line = 0;
  rows.clear();
  too_wide.reset();
  text.reset();
  cell_store.clear();
  number_store.clear();
  unquoted.clear();
  row_cells.clear();
}

void CsvTable::shrink(size_t most) {
  // A row holds two cells or more where it is data: half as many rows as cells.
  if (cell_store.capacity() <= most && rows.capacity() <= most / 2) return;
  // Swapped with empty vectors: clear() alone keeps the storage.
  std::vector<CsvRow>().swap(rows);
  std::vector<std::string_view>().swap(cell_store);
  std::vector<double>().swap(number_store);
  std::vector<std::pair<size_t, size_t>>().swap(row_cells);
}

void parse_csv_into(CsvTable& table, std::string_view text, const std::string& path, const CellRules& rules) {
  table.clear();
  std::string_view rest = text;
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);  // the byte-order mark spreadsheets write
  char separator = 0;
  int line = 0;
  std::vector<std::pair<size_t, size_t>>& spans = table.row_cells;
  std::vector<std::string_view>& store = table.cell_store;
  std::vector<double>& numbers = table.number_store;
  // No count of the lines first: the vectors grow as they go, and not at all where they
  // held as large a file before.
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view raw = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    ++line;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string_view content = trim(raw);
    if (content.empty()) continue;
    if (content.front() == '#') {
      std::string key, value;
      if (setting_of(trim(content.substr(1)), key, value)) add_setting(table, path, line, key, value);
      else if (is_concentration_key(key) && !value.empty()) table.unread.try_emplace(key, CsvSetting{value, line});
      continue;
    }
    const size_t first = store.size();
    const bool first_row = separator == 0;
    if (first_row) separator = separator_of(content, rules);
    // A row of plain numbers is split and read at once; any other by the general rules.
    if (first_row || !split_plain_row(content, separator, store, numbers)) {
      split_cells(content, separator, store, table.unquoted);
      numbers.resize(store.size(), std::numeric_limits<double>::quiet_NaN());
      const auto cells = std::span(store).subspan(first);
      if (first_row && !std::all_of(cells.begin(), cells.end(), [&](std::string_view c) { return data_cell(c, rules); })) {
        table.header.assign(cells.begin(), cells.end());
        table.header_line = line;
        store.resize(first);
        numbers.resize(first);
        continue;
      }
      for (std::string_view& c : cells)
        if (is_missing_marker(c)) c = {};
      if (!first_row && std::all_of(cells.begin(), cells.end(), [](std::string_view c) { return c.empty(); })) {
        store.resize(first);
        numbers.resize(first);
        continue;
      }
    } else if (std::all_of(store.begin() + static_cast<std::ptrdiff_t>(first), store.end(),
                           [](std::string_view c) { return c.empty(); })) {
      store.resize(first);
      numbers.resize(first);
      continue;
    }
    check_width(table, line, std::span(store).subspan(first), separator, content);
    table.rows.push_back({line, {}, {}});
    spans.emplace_back(first, store.size() - first);
  }
  for (size_t r = 0; r < table.rows.size(); ++r) {
    table.rows[r].cells = std::span(store).subspan(spans[r].first, spans[r].second);
    table.rows[r].numbers = std::span(numbers).subspan(spans[r].first, spans[r].second);
  }
}

}  // namespace kin::cli
