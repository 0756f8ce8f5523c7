/*
 * Reads and writes a data set as fixed-column text records whose details come from a
 * DataFileLayout. Reading goes from load_data_file through parse_data_file to read_records, which
 * pulls each line through a RecordReader; the first failure is thrown as Stop and comes back as
 * the error in the result. Writing builds the whole text in data_file_text before save_data_file
 * commits it. The two directions share the list from initial_values but state their column widths
 * separately, so a change of format must be made in both.
 */
#include "kinetics/datafile/data_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <type_traits>
#include <vector>

#include "kinetics/records/file_io.hpp"
#include "kinetics/records/format.hpp"
#include "kinetics/records/input.hpp"
#include "kinetics/records/units.hpp"

namespace kin {
namespace {

// Thrown inside the reader only: the first failure ends the reading.
struct Stop {
  DataFileError error;
};

// Reads the records of one file, numbering them for the errors.
class RecordReader {
 public:
  RecordReader(LineSource& source, const std::string& name) : source_(source), name_(name) {}

  const std::string& next(const char* expected) {
    if (!source_.next_line(line_)) {
      DataFileError e = error(DataFileError::Kind::EndOfFile, expected);
      // record_ has not advanced when the source runs out, so the record that was expected is one
      // further on.
      e.record = record_ + 1;
      throw Stop{e};
    }
    ++record_;
    return line_;
  }
  void refuse(DataFileError::Refusal why, int count) const {
    DataFileError e = error(DataFileError::Kind::Refused, "");
    e.refusal = why;
    e.count = count;
    throw Stop{e};
  }
  // first counts columns from 0. The field is cut from the line that next() read last, so next()
  // must come before any field is read.
  double real(size_t first, size_t width, int d, const char* expected) const {
    auto v = read_real_field(field_of(line_, first, width), d);
    if (!v) unreadable(first, width, expected);
    return *v;
  }
  int integer(size_t first, size_t width, const char* expected) const {
    auto v = read_integer_field(field_of(line_, first, width));
    if (!v) unreadable(first, width, expected);
    return *v;
  }
  // A line too short to reach the column gives a blank, not an error.
  char letter(size_t column) const { return column < line_.size() ? line_[column] : ' '; }

 private:
  DataFileError error(DataFileError::Kind kind, const char* expected) const {
    DataFileError e;
    e.kind = kind;
    e.file = name_;
    e.record = record_;
    e.expected = expected;
    return e;
  }
  [[noreturn]] void unreadable(size_t first, size_t width, const char* expected) const {
    DataFileError e = error(DataFileError::Kind::UnreadableField, expected);
    // Messages count columns from 1: first 6 with width 5 is reported as columns 7-11.
    e.first_column = static_cast<int>(first + 1);
    e.last_column = static_cast<int>(first + width);
    throw Stop{e};
  }

  // Source and name are held by reference and must outlive the reader.
  LineSource& source_;
  const std::string& name_;
  std::string line_;
  int record_ = 0;
};

// The initial values of the file, in their order: S0, X0 or CI, X(1..NP).
template <class Data, class Value = std::conditional_t<std::is_const_v<Data>, const double, double>>
std::vector<Value*> initial_values(const DataFileLayout& layout, Data& data) {
  // The pointers lead into data itself, so the reader fills the fields through them and the writer
  // reads them; they are const when data is. The number of X values comes from the layout, not
  // from the NP stored in the file.
  std::vector<Value*> v{&data.S0};
  if (layout.has_c2()) v.push_back(&data.C2);
  for (int J = 0; J < layout.NP; ++J) v.push_back(&data.X[J]);
  return v;
}

void read_records(const DataFileLayout& layout, RecordReader& in, DataSet& data) {
  using R = DataFileError::Refusal;
  in.next("THE SETTINGS RECORD");
  // Fields begin at index 1 because the writer's 1X leaves the first column blank.
  const int nobs = in.integer(1, 5, "THE NUMBER OF OBSERVATIONS");
  const int np = in.integer(6, 5, "THE NUMBER OF PARAMETERS");
  const int nvar = in.integer(11, 5, "THE NUMBER OF VARIABLES");
  const char first = in.letter(16), second = in.letter(17);
  // The counts are checked before anything is stored: a refused file leaves data untouched, and
  // the indices into DATA below stay within its bounds.
  if (nobs > MAXOBS) in.refuse(R::TooManyObservations, nobs);
  if (nvar > MAXVAR) in.refuse(R::TooManyVariables, nvar);
  // Counts no data set can have would save a file without its observations: a negative
  // NOBS, or fewer variables than the time and one concentration (a file of blank lines
  // reads as all zeros).
  if (nobs < 0) in.refuse(R::NegativeObservations, nobs);
  if (nvar < MINVAR) in.refuse(R::TooFewVariables, nvar);
  data.NOBS = nobs;
  data.NP = np;
  data.NVAR = nvar;
  // The layout decides which of the two letters comes first; data_file_text applies the same swap
  // when writing.
  data.TUNIT = layout.letters_swapped ? second : first;
  data.WEIGHT = layout.letters_swapped ? first : second;

  for (double* value : initial_values(layout, data)) {
    in.next("AN INITIAL VALUE");
    *value = in.real(1, 15, 6, "A REAL NUMBER");
  }

  const size_t width = static_cast<size_t>(layout.obs_width);
  const int count = nobs * nvar;
  for (int k = 0; k < count; ++k) {
    // Each record holds two values, and they run on across observations. With nvar 3, the second
    // record gives k = 2 and 3, which are DATA[0][2] and DATA[1][0].
    if (k % 2 == 0) in.next("AN OBSERVATION RECORD");
    data.DATA[k / nvar][k % nvar] = in.real(1 + (k % 2) * width, width, layout.obs_decimals, "A REAL NUMBER");
  }
}

DataFileError cannot_open(const std::string& path, int err) {
  DataFileError e;
  e.kind = DataFileError::Kind::CannotOpen;
  e.file = path;
  e.system_error = err;
  return e;
}

}  // namespace

std::string DataFileError::message() const {
  using R = Refusal;
  const std::string at = file + ", record " + std::to_string(record);
  switch (kind) {
    // The system error number is kept in the error and turned into words only here.
    case Kind::CannotOpen: return "cannot open " + file + ": " + std::strerror(system_error);
    case Kind::EndOfFile: return file + " ends before record " + std::to_string(record) + " (" + expected + " expected)";
    case Kind::UnreadableField:
      return at + ", columns " + std::to_string(first_column) + "-" + std::to_string(last_column) + ": not readable (" +
             expected + " expected)";
    case Kind::Refused:
      switch (refusal) {
        case R::TooManyObservations:
          return at + ": " + std::to_string(count) + " observations, more than " + std::to_string(MAXOBS);
        case R::TooManyVariables:
          return at + ": " + std::to_string(count) + " variables, more than " + std::to_string(MAXVAR);
        case R::NegativeObservations: return at + ": a negative number of observations (" + std::to_string(count) + ")";
        case R::TooFewVariables:
          return at + ": " + std::to_string(count) + " variables, fewer than " + std::to_string(MINVAR);
        case R::None: break;
      }
      return at + ": refused";
    case Kind::CannotWrite:
      return std::string("cannot ") + action + " " + file + ": " + std::strerror(system_error);
  }
  // Reached only if kind holds none of the listed values.
  return file;
}

DataFileRead parse_data_file(const DataFileLayout& layout, LineSource& source, const std::string& name,
                             const DataSet& start) {
  // The result begins as a copy of start, so after an error it holds the values read up to that
  // point and start's values for the rest.
  DataFileRead r{start, std::nullopt};
  RecordReader in(source, name);
  try {
    read_records(layout, in, r.data);
  } catch (const Stop& stop) {
    r.error = stop.error;
  }
  return r;
}

DataFileRead load_data_file(const DataFileLayout& layout, const std::string& path, const DataSet& start) {
  // Opened without waiting: a pipe of that name with nobody writing to it reads as an
  // empty file instead of holding the caller.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {start, cannot_open(path, errno)};
  int flags = fcntl(fd, F_GETFL);
  // Non-blocking mode was wanted only for the open; clearing it lets later reads wait for data as
  // usual.
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  struct stat st;
  // A directory can be opened read-only without error, so it is caught here and reported as one.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return {start, cannot_open(path, EISDIR)};
  }
  FdLineSource source(fd);
  DataFileRead r = parse_data_file(layout, source, path, start);
  ::close(fd);
  return r;
}

std::string data_file_text(const DataFileLayout& layout, const DataSet& data) {
  std::string text;
  // The items hold views into these two arrays, which must therefore live until the settings
  // record is edited.
  const char first[2] = {layout.letters_swapped ? data.WEIGHT : data.TUNIT, '\0'};
  const char second[2] = {layout.letters_swapped ? data.TUNIT : data.WEIGHT, '\0'};
  std::vector<Item> items{data.NOBS, data.NP, data.NVAR, std::string_view(first, 1), std::string_view(second, 1)};
  edit_records(text, format_of("(1X,3I5,2A1)"), items);

  items.clear();
  for (const double* value : initial_values(layout, data)) items.emplace_back(*value);
  // One value goes on each record, since the reader takes a new record per value; 1X and the width
  // of 15 match its real(1, 15, 6).
  edit_records(text, format_of("(1X,G15.6)"), items);

  items.clear();
  // Larger counts are cut so that the loops stay inside DATA; a negative count gives no items.
  const int nobs = data.NOBS < MAXOBS ? data.NOBS : MAXOBS;
  const int nvar = data.NVAR < MAXVAR ? data.NVAR : MAXVAR;
  for (int I = 0; I < nobs; ++I)
    for (int J = 0; J < nvar; ++J) items.emplace_back(data.DATA[I][J]);
  // Without observations no record is added, and the reader asks for none when the count is 0.
  if (!items.empty()) edit_records(text, format_of(layout.obs_format), items);
  return text;
}

std::optional<DataFileError> save_data_file(const DataFileLayout& layout, const DataSet& data,
                                            const std::string& path) {
  ReplacedFile file(path, std::nothrow);
  if (file.try_commit(data_file_text(layout, data))) return std::nullopt;
  DataFileError e;
  e.kind = DataFileError::Kind::CannotWrite;
  e.file = path;
  // failure() is consulted only after try_commit has returned false; its action becomes the verb
  // in the "cannot ..." message.
  e.action = file.failure()->action;
  e.system_error = file.failure()->error;
  return e;
}

}  // namespace kin
