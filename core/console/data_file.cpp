#include "core/console/data_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <type_traits>
#include <vector>

#include "core/console/variant.hpp"
#include "core/records/failure.hpp"
#include "core/records/file_io.hpp"
#include "core/records/input.hpp"

namespace kin {
namespace {

// Reads the records of one file, numbering them for the error reports.
class RecordReader {
 public:
  RecordReader(LineSource& source, const std::string& name) : source_(source), name_(quoted_text(name, 200)) {}

  const std::string& next(const char* expected) {
    if (!source_.next_line(line_))
      fail_run(" *** END OF FILE IN " + name_ + " AT RECORD " + std::to_string(record_ + 1) + " (" + expected +
               " WAS EXPECTED)");
    ++record_;
    return line_;
  }
  [[noreturn]] void unreadable(size_t first, size_t width, const char* expected) const {
    fail_run(" *** UNREADABLE FIELD IN " + name_ + ", RECORD " + std::to_string(record_) + ", COLUMNS " +
             std::to_string(first + 1) + "-" + std::to_string(first + width) + " (" + expected +
             " WAS EXPECTED)");
  }
  [[noreturn]] void refuse(const std::string& why) const {
    fail_run(" *** " + name_ + ", RECORD " + std::to_string(record_) + ": " + why);
  }
  double real(size_t first, size_t width, int d, const char* expected) {
    auto v = read_real_field(field_of(line_, first, width), d);
    if (!v) unreadable(first, width, expected);
    return *v;
  }
  int integer(size_t first, size_t width, const char* expected) {
    auto v = read_integer_field(field_of(line_, first, width));
    if (!v) unreadable(first, width, expected);
    return *v;
  }
  char letter(size_t column) const { return column < line_.size() ? line_[column] : ' '; }

 private:
  LineSource& source_;
  std::string name_;
  std::string line_;
  int record_ = 0;
};

// The initial values of the file, in their order: S0, X0 or CI, X(1..NP).
template <class Run, class Value = std::conditional_t<std::is_const_v<Run>, const double, double>>
std::vector<Value*> initial_values(Run& run) {
  std::vector<Value*> v{&run.fit.S0};
  if (run.variant.has_c2) v.push_back(&run.fit.C2);
  for (int J = 0; J < run.variant.model.NP; ++J) v.push_back(&run.X[J]);
  return v;
}

}  // namespace

void parse_data_file(RunState& run, LineSource& source, const std::string& name) {
  const Variant& v = run.variant;
  RecordReader in(source, name);
  in.next("THE SETTINGS RECORD");
  int nobs = in.integer(1, 5, "THE NUMBER OF OBSERVATIONS");
  int np = in.integer(6, 5, "THE NUMBER OF PARAMETERS");
  int nvar = in.integer(11, 5, "THE NUMBER OF VARIABLES");
  char first = in.letter(16), second = in.letter(17);
  if (nobs > MAXOBS)
    in.refuse(std::to_string(nobs) + " OBSERVATIONS ARE MORE THAN THE TABLE HOLDS (" + std::to_string(MAXOBS) + ")");
  if (nvar > MAXVAR)
    in.refuse(std::to_string(nvar) + " VARIABLES ARE MORE THAN THE TABLE HOLDS (" + std::to_string(MAXVAR) + ")");
  // Counts no data set can have would save a file without its observations: a negative
  // NOBS, or fewer variables than the time and one concentration (a file of blank lines
  // reads as all zeros).
  if (nobs < 0) in.refuse(std::to_string(nobs) + " OBSERVATIONS: THE NUMBER CANNOT BE NEGATIVE");
  if (nvar < MINVAR)
    in.refuse(std::to_string(nvar) + " VARIABLES ARE FEWER THAN AN OBSERVATION HOLDS (" + std::to_string(MINVAR) +
              ": THE TIME AND A CONCENTRATION)");
  run.fit.NOBS = nobs;
  run.NP = np;
  run.fit.NVAR = nvar;
  run.TUNIT = v.letters_swapped ? second : first;
  run.WEIGHT = v.letters_swapped ? first : second;

  for (double* value : initial_values(run)) {
    in.next("AN INITIAL VALUE");
    *value = in.real(1, 15, 6, "A REAL NUMBER");
  }

  if (nobs == 0) return;
  const size_t width = static_cast<size_t>(v.obs_width);
  const int count = nobs * nvar;
  for (int k = 0; k < count; ++k) {
    if (k % 2 == 0) in.next("AN OBSERVATION RECORD");
    run.fit.DATA[k / nvar][k % nvar] = in.real(1 + (k % 2) * width, width, v.obs_decimals, "A REAL NUMBER");
  }
}

void load_data_file(RunState& run, const std::string& name) {
  // Opened without waiting: a pipe of that name with nobody writing to it reads as an
  // empty file instead of holding the program before its menu.
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    fail_run(" *** CANNOT OPEN THE INPUT DATA FILE " + quoted_text(name, 200) + " (" + system_reason(errno) + ")");
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    fail_run(" *** CANNOT OPEN THE INPUT DATA FILE " + quoted_text(name, 200) + " (" + system_reason(EISDIR) + ")");
  }
  FdLineSource source(fd);
  try {
    parse_data_file(run, source, name);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

std::string data_file_text(const RunState& run) {
  const Variant& v = run.variant;
  std::string text;
  const char first[2] = {v.letters_swapped ? run.WEIGHT : run.TUNIT, '\0'};
  const char second[2] = {v.letters_swapped ? run.TUNIT : run.WEIGHT, '\0'};
  std::vector<Item> items{run.fit.NOBS, run.NP, run.fit.NVAR, std::string_view(first, 1),
                          std::string_view(second, 1)};
  edit_records(text, format_of("(1X,3I5,2A1)"), items);

  items.clear();
  for (const double* value : initial_values(run)) items.emplace_back(*value);
  edit_records(text, format_of("(1X,G15.6)"), items);

  items.clear();
  const int nobs = run.fit.NOBS < MAXOBS ? run.fit.NOBS : MAXOBS;
  const int nvar = run.fit.NVAR < MAXVAR ? run.fit.NVAR : MAXVAR;
  for (int I = 0; I < nobs; ++I)
    for (int J = 0; J < nvar; ++J) items.emplace_back(run.fit.DATA[I][J]);
  if (!items.empty()) edit_records(text, format_of(v.obs_format), items);
  return text;
}

void save_data_file(const RunState& run, const std::string& name) {
  ReplacedFile file(name, "INPUT DATA FILE");
  file.commit(data_file_text(run));
}

}  // namespace kin
