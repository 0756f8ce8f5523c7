#pragma once
// Reading and writing an input data file in a program's layout: the settings record
// "(1X,3I5,2A1)", the initial-value records "(1X,G15.6)" and the observations packed two
// values a record. Every failure comes back as a value naming the file, the record, the
// columns and what was expected there; nothing is shown and nothing is thrown.

#include <optional>
#include <string>

#include "kinetics/datafile/layout.hpp"

namespace kin {

class LineSource;

struct DataFileError {
  enum class Kind {
    CannotOpen,       // the file cannot be opened for reading
    EndOfFile,        // the file ends before `record`
    UnreadableField,  // columns first_column..last_column of `record` hold no number
    Refused,          // the settings record's counts cannot be held (see `refusal`)
    CannotWrite,      // the replacement failed at `action`
  };
  enum class Refusal { None, TooManyObservations, TooManyVariables, NegativeObservations, TooFewVariables };

  Kind kind = Kind::CannotOpen;
  std::string file;  // the name as given
  int record = 0;    // 1-based
  int first_column = 0, last_column = 0;  // 1-based, of an unreadable field
  const char* expected = "";              // what the record or field should hold, in upper case
  Refusal refusal = Refusal::None;
  int count = 0;            // the refused count
  int system_error = 0;     // errno of CannotOpen and CannotWrite
  const char* action = "";  // "CREATE", "OPEN" or "WRITE"

  // One line in plain words, for front ends other than the programs (which word their own).
  std::string message() const;
};

struct DataFileRead {
  DataSet data;
  std::optional<DataFileError> error;  // when set, `data` holds what was read before it
  bool ok() const { return !error; }
};

// Reads a data set from `source`; `name` names the file in the error. The values the file
// does not hold (rows and columns beyond its counts) keep those of `start`. Counts beyond
// the table are refused; nothing outside the table is touched.
DataFileRead parse_data_file(const DataFileLayout& layout, LineSource& source, const std::string& name,
                             const DataSet& start = {});

// Opens and reads the file `path`.
DataFileRead load_data_file(const DataFileLayout& layout, const std::string& path, const DataSet& start = {});

// The records of the file for `data` (the settings record carries data.NP; the initial
// values are S0, X0 or CI when the layout has one, and the layout's NP guesses).
std::string data_file_text(const DataFileLayout& layout, const DataSet& data);

// Replaces `path` with the records of `data`, whole or not at all.
std::optional<DataFileError> save_data_file(const DataFileLayout& layout, const DataSet& data,
                                            const std::string& path);

}  // namespace kin
