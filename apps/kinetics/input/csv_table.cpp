#include "input/csv_table.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "input/input_rules.hpp"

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

// Cells of one line. A cell in double quotes may hold the separator; "" is a quote.
std::vector<std::string> split(std::string_view line, char separator) {
  std::vector<std::string> cells;
  size_t i = 0;
  const bool blanks = separator == ' ';
  if (blanks) line = trim(line);
  while (true) {
    std::string cell;
    size_t start = i;
    while (i < line.size() && line[i] == ' ' && !blanks) ++i;
    if (i < line.size() && line[i] == '"') {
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
      while (i < line.size() && line[i] != separator && !(blanks && line[i] == '\t')) ++i;
      cell += std::string(trim(line.substr(end, i - end)));
    } else {
      i = start;
      while (i < line.size() && line[i] != separator && !(blanks && line[i] == '\t')) ++i;
      cell = std::string(trim(line.substr(start, i - start)));
    }
    cells.push_back(std::move(cell));
    if (i >= line.size()) break;
    ++i;
    if (blanks)
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  }
  return cells;
}

char separator_of(std::string_view line) {
  for (char c : {',', '\t', ';'})
    if (line.find(c) != std::string_view::npos) return c;
  return ' ';
}

// A comment's whole text as KEY = VALUE for a known key; anything else is only a comment.
bool setting_of(std::string_view text, std::string& key, std::string& value) {
  size_t eq = text.find('=');
  if (eq == std::string_view::npos) return false;
  key = lower_case(trim(text.substr(0, eq)));
  value = std::string(trim(text.substr(eq + 1)));
  if (value.empty()) return false;
  if (key == "s0" || key == "x0" || key == "ci") return read_number(value).has_value();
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

std::string read_text_file(const std::string& path) { return read_text_file(path, MAX_FILE, "a file of one curve"); }

std::string read_text_file(const std::string& path, size_t limit, const char* what) {
  // Opened without waiting, so that a pipe nobody writes to reads as empty, not as a hang.
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) throw InputError(path, 0, 0, std::string("cannot open: ") + std::strerror(errno));
  struct stat st;
  if (::fstat(file.fd, &st) == 0 && S_ISDIR(st.st_mode)) throw InputError(path, 0, 0, "is a directory, not a file");
  int flags = ::fcntl(file.fd, F_GETFL);
  if (flags >= 0) ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);
  std::string text;
  char buffer[1 << 16];
  while (true) {
    ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw InputError(path, 0, 0, std::string("cannot read: ") + std::strerror(errno));
    if (n == 0) break;
    // A device of zeros is refused at its first bytes, not after the whole limit.
    if (const void* nul = std::memchr(buffer, '\0', static_cast<size_t>(n))) {
      const size_t at = static_cast<size_t>(static_cast<const char*>(nul) - buffer);
      const int line = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n') +
                                            std::count(buffer, buffer + at, '\n'));
      throw InputError(path, line, 0, "not a text file (a NUL byte)");
    }
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > limit)
      throw InputError(path, 0, 0, fmt::format("larger than {} MiB: not {}", limit >> 20, what));
  }
  return text;
}

CsvTable parse_csv(const std::string& text, const std::string& path) {
  CsvTable table;
  std::string_view rest(text);
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);  // the byte-order mark spreadsheets write
  char separator = 0;
  int line = 0;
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
      continue;
    }
    if (separator == 0) {
      separator = separator_of(content);
      std::vector<std::string> cells = split(content, separator);
      if (!std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return read_number(c).has_value(); })) {
        table.header = std::move(cells);
        table.header_line = line;
        continue;
      }
      table.rows.push_back({line, std::move(cells)});
      continue;
    }
    std::vector<std::string> cells = split(content, separator);
    if (std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return c.empty(); })) continue;
    table.rows.push_back({line, std::move(cells)});
  }
  return table;
}

}  // namespace kin::cli
