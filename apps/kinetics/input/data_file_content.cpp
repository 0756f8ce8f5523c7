/*
 * Converts between the core's DataSet, with its fixed tables, and DataFileContent, whose vectors
 * are as long as the data. Reading runs through checked, which either throws the core's error
 * reworded as an InputError or copies the values out with content_of; data_set_text goes the other
 * way. The place functions compute from the same layout where a value stands, so that messages can
 * point at it. The content holds a pointer to its ModelInfo, which must outlive it and must be set
 * before the place functions or data_set_text are called.
 */
#include "input/data_file_content.hpp"
#include "kinetics/records/text_case.hpp"

#include <cctype>
#include <cstring>

#include "input/input.hpp"
#include "kinetics/datafile/data_file.hpp"
#include "kinetics/objective/constants.hpp"
#include "kinetics/records/units.hpp"
#include "kinetics/datafile/layout.hpp"

namespace kin::cli {

const DataFileLayout& layout_of(const analysis::ModelInfo& program) {
  if (!program.layout) throw InputError(std::string(program.name), 0, 0, "no program reads or writes a data file of this law");
  return *program.layout;
}

namespace {

// The core's error in the command's words; its place goes in front of them.
InputError error_of(const DataFileError& e) {
  using K = DataFileError::Kind;
  using R = DataFileError::Refusal;
  // In lower case because the phrase lands in the middle of a sentence, before "was expected".
  const std::string expected = lower_case(e.expected);
  switch (e.kind) {
    case K::CannotOpen:
      return InputError(e.file, 0, 0, std::string("cannot open: ") + std::strerror(e.system_error));
    case K::EndOfFile:
      // Column 0 makes the message give the record alone, as there is no field to point at.
      return InputError(e.file, e.record, 0,
                        "end of file at record " + std::to_string(e.record) + " (" + expected + " was expected)");
    case K::UnreadableField:
      return InputError(e.file, e.record, e.first_column,
                        "unreadable field, columns " + std::to_string(e.first_column) + "-" +
                            std::to_string(e.last_column) + " (" + expected + " was expected)");
    case K::Refused:
      switch (e.refusal) {
        case R::TooManyObservations:
          return InputError(e.file, e.record, 2,
                            std::to_string(e.count) + " observations are more than the table holds (" +
                                std::to_string(MAXOBS) + ")");
        case R::TooManyVariables:
          return InputError(e.file, e.record, 12,
                            std::to_string(e.count) + " variables are more than the table holds (" +
                                std::to_string(MAXVAR) + ")");
        case R::NegativeObservations:
          return InputError(e.file, e.record, 2, "a negative number of observations (" + std::to_string(e.count) + ")");
        case R::TooFewVariables:
          return InputError(e.file, e.record, 12,
                            std::to_string(e.count) + " variables: an observation needs a time and a concentration");
        case R::None:
          break;
      }
      break;
    case K::CannotWrite:
      break;
  }
  // Reached by CannotWrite and by a refusal of kind None, which have no wording here: the core's
  // own message is used.
  return InputError(e.file, e.record, e.first_column, e.message());
}

DataFileContent content_of(const DataSet& data, const analysis::ModelInfo& program) {
  DataFileContent set;
  set.program = &program;
  set.nvar = data.NVAR;
  set.time_letter = data.TUNIT;
  set.weight_letter = data.WEIGHT;
  set.s0 = data.S0;
  set.second = data.C2;
  // The number of guesses comes from the layout, not from the data read.
  for (int j = 0; j < layout_of(program).NP; ++j) set.guesses.push_back(data.X[j]);
  for (int i = 0; i < data.NOBS; ++i) {
    set.t.push_back(data.DATA[i][0]);
    set.c.push_back(data.DATA[i][1]);
    // Filled for all observations or for none, so extra is either empty or as long as t. With NVAR
    // 4 a row here holds two values, columns 3 and 4.
    if (data.NVAR > 2) set.extra.emplace_back(data.DATA[i].begin() + 2, data.DATA[i].begin() + data.NVAR);
  }
  return set;
}

DataFileContent checked(const DataFileRead& read, const analysis::ModelInfo& program) {
  // The error is looked at first, so data from a failed read is not passed on.
  if (read.error) throw error_of(*read.error);
  return content_of(read.data, program);
}

}  // namespace

FieldPlace place_of_guess(const DataFileContent& set, size_t index) {
  // Record 1 holds the settings and record 2 S0; a layout with a second initial value puts it in
  // record 3 and moves the guesses down by one. There, index 2 is record 6.
  const int first = layout_of(*set.program).has_c2() ? 4 : 3;
  return {first + static_cast<int>(index), 2};
}

FieldPlace place_of_value(const DataFileContent& set, size_t row, size_t column) {
  const DataFileLayout& layout = layout_of(*set.program);
  // Counts the records between the settings and the observations: S0, the second value if there is
  // one, and NP guesses.
  const int initial = 1 + (layout.has_c2() ? 1 : 0) + layout.NP;
  // Values run on two to a record, without a new record for a new observation. With nvar 3 and
  // initial 6, row 1 column 0 is k = 3: record 2 + 6 + 1 = 9, second field. Column 1 of the same
  // row is k = 4, the first field of record 10.
  const size_t k = row * static_cast<size_t>(set.nvar) + column;
  return {2 + initial + static_cast<int>(k / 2), 2 + static_cast<int>(k % 2) * layout.obs_width};
}

DataFileContent parse_data_set(const std::string& text, const std::string& name, const analysis::ModelInfo& program) {
  StringLineSource source(text);
  return checked(parse_data_file(layout_of(program), source, name), program);
}

DataFileContent read_data_set(const std::string& path, const analysis::ModelInfo& program) {
  return checked(load_data_file(layout_of(program), path), program);
}

// The vector c must be as long as t, because both are read with the same index.
std::string data_set_text(const DataFileContent& set) {
  const DataFileLayout& layout = layout_of(*set.program);
  DataSet data;
  data.NOBS = static_cast<int>(set.t.size());
  data.NP = layout.NP;
  // Taken from the first extra row, not from set.nvar: two values there give 4.
  data.NVAR = 2 + (set.extra.empty() ? 0 : static_cast<int>(set.extra.front().size()));
  data.TUNIT = set.time_letter;
  data.WEIGHT = set.weight_letter;
  data.S0 = set.s0;
  data.C2 = set.second;
  for (size_t j = 0; j < set.guesses.size() && j < data.X.size(); ++j) data.X[j] = set.guesses[j];
  for (size_t i = 0; i < set.t.size() && i < static_cast<size_t>(MAXOBS); ++i) {
    data.DATA[i][0] = set.t[i];
    data.DATA[i][1] = set.c[i];
    // The first test covers a set without extra columns; the last keeps k + 2 inside the table's
    // row.
    for (size_t k = 0; i < set.extra.size() && k < set.extra[i].size() && k + 2 < data.DATA[i].size(); ++k)
      data.DATA[i][k + 2] = set.extra[i][k];
  }
  return data_file_text(layout, data);
}

}  // namespace kin::cli
