#pragma once
// The command's exit statuses and the one place that turns a subcommand's outcome into one.

#include <CLI/CLI.hpp>

namespace kin::cli {

inline constexpr int EXIT_DONE = 0;       // the analysis completed (whatever its verdicts)
inline constexpr int EXIT_FIT_LIMIT = 1;  // the optimiser stopped at a limit or failed
inline constexpr int EXIT_BAD_INPUT = 2;  // bad arguments, bad input or a file error

// Parses the arguments and runs the chosen subcommand. Help is status 0; a usage error,
// an InputError or a file error is reported on standard error with status 2; a
// subcommand's own status comes from the CLI::RuntimeError it throws.
int run_app(CLI::App& app, int argc, char** argv);

}  // namespace kin::cli
