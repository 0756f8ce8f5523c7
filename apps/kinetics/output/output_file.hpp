#pragma once
// The command's output files, replaced whole or not at all.

#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace kin::cli {

// Writes `text` as the whole content of `path` ("-": standard output). `what` names the
// file in the error ("JSON file"). Throws std::runtime_error naming the file and the
// reason; the old file, if any, is then left as it was and no temporary file remains.
void write_output(const std::string& path, std::string_view text, const char* what);

// Where a subcommand's results go: --json FILE (- for standard output), --report FILE,
// and the text report on standard output unless the JSON is there.
struct ResultOutputs {
  std::string json_path;
  std::string report_path;
};

// Adds --json and --report; `what` says what they hold ("the result", "the comparison").
void add_output_options(CLI::App& app, ResultOutputs& outputs, const std::string& what);

// Writes the files first, so a file that cannot be written stops the run before anything
// is shown as done, then the report on standard output.
void deliver(const ResultOutputs& outputs, const std::string& json, const std::string& report);

}  // namespace kin::cli
