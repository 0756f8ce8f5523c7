#pragma once
// The input data file of a run: loaded into the run's settings and saved from them, with
// the programs' one-line reports of every failure.

#include <string>

#include "console/run_state.hpp"
#include "kinetics/records/units.hpp"

namespace kin {

struct DataFileError;

// The report line of a failure to read or write the input data file.
std::string report_line(const DataFileError& e);

// Reads the settings and observations from `source`; `name` names the file in error
// reports. Counts beyond the table are refused; nothing outside the table is touched.
void read_run_data(RunState& run, LineSource& source, const std::string& name);

// Opens and reads the program's input data file.
void load_run_data(RunState& run, const std::string& name);

// The records of the file for the current values.
std::string data_file_text(const RunState& run);

// Replaces the input data file with the current values, whole or not at all.
void save_run_data(const RunState& run, const std::string& name);

}  // namespace kin
