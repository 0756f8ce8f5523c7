/*
 * Connects a run's settings to the routines that parse, load and save the input data file. Reading
 * passes the current settings in and takes the returned data back only when no error came with it;
 * saving passes the settings out. An error from either direction becomes one report line, which
 * ends the run through fail_run.
 */
#include "console/data_file.hpp"

#include "console/variant.hpp"
#include "kinetics/datafile/data_file.hpp"
#include "kinetics/records/failure.hpp"

namespace kin {
namespace {

// The limits in the texts come from the same constants that size the table, so they follow a
// change of MAXOBS, MAXVAR or MINVAR. A refusal of None leaves the switch and gives the bare
// count.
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

void take_or_fail(RunState& run, const DataFileRead& r) {
  // fail_run does not return, so the settings are replaced only by data read without an error.
  if (r.error) fail_run(report_line(*r.error));
  run.settings = r.data;
}

}  // namespace

std::string report_line(const DataFileError& e) {
  using K = DataFileError::Kind;
  const std::string name = quoted_text(e.file, 200);
  // Made before the switch because two kinds, an early end of file and an unreadable field, finish
  // their report with it.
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
  // Reached only for a kind outside the cases above; the report then still names the file.
  return " *** " + name;
}

void read_run_data(RunState& run, LineSource& source, const std::string& name) {
  take_or_fail(run, parse_data_file(run.variant.file, source, name, run.settings));
}

void load_run_data(RunState& run, const std::string& name) { take_or_fail(run, load_data_file(run.variant.file, name, run.settings)); }

// The call has two arguments and so picks the overload taking the file's description, not this
// function again.
std::string data_file_text(const RunState& run) { return data_file_text(run.variant.file, run.settings); }

void save_run_data(const RunState& run, const std::string& name) {
  if (auto e = save_data_file(run.variant.file, run.settings, name)) fail_run(report_line(*e));
}

}  // namespace kin
