/*
 * Joins the console run to the data file layer. Settings travel as a DataSet: data_set_of copies
 * them out of the run, and take copies a successful read back in. Errors come back as values,
 * which report_line words in the programs' upper-case style before fail_run ends the run.
 */
#include "core/console/data_file.hpp"

#include "core/console/variant.hpp"
#include "core/datafile/data_file.hpp"
#include "core/records/failure.hpp"

namespace kin {
namespace {

// Starts from the refused count: -2 observations gives "-2 OBSERVATIONS: THE NUMBER CANNOT BE
// NEGATIVE".
std::string refusal_text(const DataFileError& e) {
  using R = DataFileError::Refusal;
  const std::string n = std::to_string(e.count);
  switch (e.refusal) {
    case R::TooManyObservations:
      return n + " OBSERVATIONS ARE MORE THAN THE TABLE HOLDS (" + std::to_string(MAXOBS) + ")";
    case R::TooManyVariables: return n + " VARIABLES ARE MORE THAN THE TABLE HOLDS (" + std::to_string(MAXVAR) + ")";
    case R::NegativeObservations: return n + " OBSERVATIONS: THE NUMBER CANNOT BE NEGATIVE";
    case R::TooFewVariables:
      return n + " VARIABLES ARE FEWER THAN AN OBSERVATION HOLDS (" + std::to_string(MINVAR) +
             ": THE TIME AND A CONCENTRATION)";
    case R::None: break;
  }
  return n;
}

// The settings the file holds, into the run, and back.
void take(RunState& run, const DataSet& d) {
  run.fit.NOBS = d.NOBS;
  run.NP = d.NP;
  run.fit.NVAR = d.NVAR;
  run.TUNIT = d.TUNIT;
  run.WEIGHT = d.WEIGHT;
  run.fit.S0 = d.S0;
  run.fit.C2 = d.C2;
  run.X = d.X;
  run.fit.DATA = d.DATA;
}

// Mirrors take field by field; a setting added to only one of them would be lost on loading or on
// saving.
DataSet data_set_of(const RunState& run) {
  DataSet d;
  d.NOBS = run.fit.NOBS;
  d.NP = run.NP;
  d.NVAR = run.fit.NVAR;
  d.TUNIT = run.TUNIT;
  d.WEIGHT = run.WEIGHT;
  d.S0 = run.fit.S0;
  d.C2 = run.fit.C2;
  d.X = run.X;
  d.DATA = run.fit.DATA;
  return d;
}

void take_or_fail(RunState& run, const DataFileRead& r) {
  // Comes before take, which relies on fail_run not returning: a failed read must leave the run's
  // settings as they were.
  if (r.error) fail_run(report_line(*r.error));
  take(run, r.data);
}

}  // namespace

// Only the end-of-file and unreadable-field reports say what was expected. An unreadable field in
// record 3, columns 11 to 20, ends with ", RECORD 3, COLUMNS 11-20" and that note.
std::string report_line(const DataFileError& e) {
  using K = DataFileError::Kind;
  const std::string name = quoted_text(e.file, 200);
  const std::string expected = std::string(" (") + e.expected + " WAS EXPECTED)";
  switch (e.kind) {
    case K::CannotOpen:
      return " *** CANNOT OPEN THE INPUT DATA FILE " + name + " (" + system_reason(e.system_error) + ")";
    case K::EndOfFile: return " *** END OF FILE IN " + name + " AT RECORD " + std::to_string(e.record) + expected;
    case K::UnreadableField:
      return " *** UNREADABLE FIELD IN " + name + ", RECORD " + std::to_string(e.record) + ", COLUMNS " +
             std::to_string(e.first_column) + "-" + std::to_string(e.last_column) + expected;
    case K::Refused: return " *** " + name + ", RECORD " + std::to_string(e.record) + ": " + refusal_text(e);
    case K::CannotWrite:
      return std::string(" *** CANNOT ") + e.action + " THE INPUT DATA FILE " + name + " (" +
             system_reason(e.system_error) + ")";
  }
  return " *** " + name;
}

void parse_data_file(RunState& run, LineSource& source, const std::string& name) {
  // The inner call takes the file layout first, so it selects the data file layer's overload
  // rather than this function again.
  take_or_fail(run, parse_data_file(run.variant.file, source, name, data_set_of(run)));
}

void load_data_file(RunState& run, const std::string& name) { take_or_fail(run, load_data_file(run.variant.file, name, data_set_of(run))); }

std::string data_file_text(const RunState& run) { return data_file_text(run.variant.file, data_set_of(run)); }

void save_data_file(const RunState& run, const std::string& name) {
  // A returned error means the save failed; an empty one means success.
  if (auto e = save_data_file(run.variant.file, data_set_of(run), name)) fail_run(report_line(*e));
}

}  // namespace kin
