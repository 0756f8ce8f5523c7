// The kinetics command: one CLI11 app, one registration per subcommand. Each subcommand
// runs from its callback and reports a status other than 0 by throwing CLI::RuntimeError.
#include <CLI/CLI.hpp>

#include <csignal>

#include "commands/batch_command.hpp"
#include "commands/compare_command.hpp"
#include "commands/exit_status.hpp"
#include "commands/export_command.hpp"
#include "commands/fit_command.hpp"
#include "commands/import_command.hpp"
#include "commands/merge_command.hpp"
#include "commands/models_command.hpp"
#include "commands/plot_command.hpp"
#include "output/held_signals.hpp"

int main(int argc, char** argv) {
  // A file size limit makes a write fail and be reported, instead of ending the process
  // with a temporary file left beside the output.
  std::signal(SIGXFSZ, SIG_IGN);
  // Before any thread starts: a signal that reaches a worker while a file is replaced
  // waits, as it does in the main thread.
  kin::cli::install_signal_handlers();
  CLI::App app{
      "kinetics: fit rate laws to progress curves, with profile intervals and a verdict on "
      "what the data determine.",
      "kinetics"};
  app.require_subcommand(1);
  app.fallthrough(false);

  kin::cli::register_models(app);
  kin::cli::register_fit(app);
  kin::cli::register_compare(app);
  kin::cli::register_batch(app);
  kin::cli::register_merge(app);
  kin::cli::register_plot(app);
  kin::cli::register_import(app);
  kin::cli::register_export(app);

  return kin::cli::run_app(app, argc, argv);
}
