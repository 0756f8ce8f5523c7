// The kinetics command: the app of commands/command_registry.hpp run on the arguments.
#include <CLI/CLI.hpp>

#include <csignal>

#include "commands/command_registry.hpp"
#include "commands/exit_status.hpp"
#include "output/held_signals.hpp"

int main(int argc, char** argv) {
  // A file size limit makes a write fail and be reported, instead of ending the process
  // with a temporary file left beside the output.
  std::signal(SIGXFSZ, SIG_IGN);
  // Before any thread starts: a signal that reaches a worker while a file is replaced
  // waits, as it does in the main thread.
  kin::cli::install_signal_handlers();
  const auto app = kin::cli::kinetics_app(argc > 1 ? argv[1] : "");
  return kin::cli::run_app(*app, argc, argv);
}
