#pragma once
// Runs a command of build/bin with arguments, as a shell would, and keeps what it wrote.

#include <string>
#include <vector>

namespace kin::test {

struct CommandResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs build/bin/<program> with `args` in the folder `dir`, standard input empty.
CommandResult run_command(const std::string& program, const std::vector<std::string>& args, const std::string& dir);

}  // namespace kin::test
