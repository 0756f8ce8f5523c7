#pragma once
// `kinetics export DATAFILE`: a program's input data file as CSV, its settings in `#`
// comment lines that `import` reads back, so that the round trip gives the same file.

#include <string>

#include "input/data_file_content.hpp"

namespace CLI {
class App;
}

namespace kin::cli {

void register_export(CLI::App& app);

struct ExportArgs {
  std::string data_file;
  std::string model;  // for a data file under another name
  std::string out;    // default: standard output
  bool force = false;
};

void run_export(const ExportArgs& args);

// The CSV text of a data set; `source` names the file it came from.
std::string csv_text(const DataFileContent& set, const std::string& source);

}  // namespace kin::cli
