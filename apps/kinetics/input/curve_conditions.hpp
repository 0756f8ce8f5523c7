#pragma once
// Conditions per curve given on the command line: a file argument may carry its own
// ("a.csv:ci=0.0269,s0=2"), and --s0, --x0 and --ci take one value for every curve or a
// list of one value per curve, in the order of the files and their columns.

#include <optional>
#include <string>
#include <vector>

#include "input/input.hpp"

namespace kin::cli {

// A file argument and the conditions it carries after its last ':'.
struct FileArgument {
  std::string path;
  std::optional<double> s0, x0, ci;
};

// "a.csv:ci=0.0269" is a.csv with CI 0.0269; a name that exists as it is (or has no
// "KEY=V" after its last ':') is a plain path. Throws InputError for a bad condition.
FileArgument file_argument(const std::string& argument);

// How many curves a file gives under these options (its concentration columns).
size_t curves_of_file(const std::string& path, const InputOptions& options);

// The options each file is read with: its own conditions, and its curves' share of the
// --s0/--x0/--ci lists. A list whose length is not the number of curves is an error
// that names both counts.
std::vector<InputOptions> options_per_file(const std::vector<FileArgument>& files, const InputOptions& options);

// The same for one file whose curves begin at curve `first` of all the files (a batch
// builds each file's options where it reads the file), after check_list_counts over all.
InputOptions options_of_file(const FileArgument& file, const InputOptions& options, size_t first);
void check_list_counts(const InputOptions& options, size_t curves);
// Whether --s0, --x0 or --ci give a list (then a file's options depend on its place).
bool has_lists(const InputOptions& options);

// Every curve of the files, each with the path it came from. Throws InputError.
struct FileCurves {
  std::vector<LoadedCurve> curves;
  std::vector<std::string> files;
};
FileCurves load_files(const std::vector<std::string>& arguments, const InputOptions& options);

}  // namespace kin::cli
