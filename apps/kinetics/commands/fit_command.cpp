/*
 * Registers the fit subcommand and runs it: the files become one assembled problem, the analysis
 * solves it, and the result is delivered as JSON and as a text report. A fit that stops without
 * converging still delivers its result, and only then sets its exit status.
 */
#include "commands/fit_command.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <iostream>
#include <memory>

#include "commands/exit_status.hpp"
#include "commands/fit_args.hpp"
#include "output/output_file.hpp"
#include "output/working_line.hpp"
#include "output/result_json.hpp"
#include "output/result_text.hpp"

namespace kin::cli {
namespace {

struct FitCommand {
  FitArgs args;
  std::vector<std::string> files;
  ResultOutputs outputs;
};

void run_fit(const FitCommand& command) {
  Assembly assembly = assemble_files(command.args, command.files);
  size_t n = 0;
  for (const analysis::Curve& c : assembly.problem.curves) n += c.t.size();
  analysis::Result result;
  {
    // The inner block ends the working line's life before any report is built or delivered.
    WorkingLine working(fmt::format("kinetics fit: fitting {} observations", n), isatty(STDERR_FILENO) == 1);
    result = analysis::analyse(assembly.problem, assembly.options);
  }
  std::string report = text_report(result, assembly);
  deliver(command.outputs, to_json(result, assembly).dump(2) + "\n", report);
  // Thrown last, since nothing after it would run; run_app turns the exception into the process
  // status.
  if (result.termination != analysis::Termination::converged) throw CLI::RuntimeError(EXIT_FIT_LIMIT);
}

}  // namespace

void register_fit(CLI::App& app) {
  // Shared with the callback, because parsing fills and uses it after this function has returned.
  auto command = std::make_shared<FitCommand>();
  CLI::App* sub = app.add_subcommand(
      "fit",
      "Fit one rate law to one curve, or to several curves jointly (several files, or several concentration "
      "columns): the least-squares optimum beside the programs' own result, standard errors, profile "
      "intervals, a verdict per parameter and the combinations the data determine.");
  sub->add_option("FILE", command->files, "CSV files or the programs' input data files (VARSIN.DAT ...)")
      ->required();
  add_fit_options(*sub, command->args);
  add_output_options(*sub, command->outputs, "the result");
  sub->callback([command] { run_fit(*command); });
}

}  // namespace kin::cli
