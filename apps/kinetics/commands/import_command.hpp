#pragma once
// `kinetics import CSV`: a curve from a spreadsheet written as one of the programs' input
// data files, in its exact layout.

#include <string>

#include "input/data_file_content.hpp"
#include "input/input.hpp"

namespace CLI {
class App;
}

namespace kin::cli {

void register_import(CLI::App& app);

struct ImportArgs {
  std::string csv;
  InputOptions input;
  std::string out;  // default: the program's own data file name, in the current folder
  bool force = false, strict = false;
};

// Runs the subcommand; throws InputError (or std::runtime_error) for what it refuses.
// Warnings go to standard error, the one-line summary to standard output.
void run_import(const ImportArgs& args);

// Values the data file stores with fewer digits than they were given with.
struct Rounding {
  int count = 0;
  double largest = 0;  // relative change
  std::string example;  // "999.91 on line 14 stored as 999.9"
};

// The data set of one loaded curve; `start` in the programs' order, negative where fixed.
DataFileContent data_set_of(const LoadedCurve& loaded, const std::vector<double>& start);

// The exact text for the data set, refusing what the layout cannot hold and measuring
// what it rounds. `lines` are the CSV lines of the observations, for the messages.
std::string checked_text(const DataFileContent& set, const LoadedCurve& loaded, Rounding& rounding);

}  // namespace kin::cli
