/*
 * Registers the fit subcommand and runs it. CLI11 fills one shared FitCommand while parsing, then
 * its callback hands that to run_fit. From there data goes one way: files and arguments become an
 * assembly, the assembly a result, and the result a text report and, if asked for, JSON.
 */
#include "cli/fit_command.hpp"

#include <iostream>
#include <memory>

#include "cli/exit_status.hpp"
#include "cli/fit_args.hpp"
#include "cli/output_file.hpp"
#include "cli/result_json.hpp"
#include "cli/result_text.hpp"

namespace kin::cli {
namespace {

// Filled through references that CLI11 holds from registration until parsing; an empty path means
// that output was not asked for.
struct FitCommand {
  FitArgs args;
  std::vector<std::string> files;
  std::string json_path;
  std::string report_path;
};

void run_fit(const FitCommand& command) {
  Assembly assembly = assemble_files(command.args, command.files);
  analysis::Result result = analysis::analyse(assembly.problem, assembly.options);
  std::string report = text_report(result, assembly);
  // Files first, so a file that cannot be written stops the run before anything is shown
  // as done; each is replaced whole or not at all.
  if (!command.json_path.empty()) write_output(command.json_path, to_json(result, assembly).dump(2) + "\n", "JSON file");
  if (!command.report_path.empty()) write_output(command.report_path, report, "report file");
  // With JSON on standard output the report is left out, so the stream holds nothing but JSON.
  if (command.json_path != "-") std::cout << report << std::flush;
  // Thrown last, so a fit that did not converge still delivers its outputs and only the exit
  // status differs.
  if (result.termination != analysis::Termination::converged) throw CLI::RuntimeError(EXIT_FIT_LIMIT);
}

}  // namespace

void register_fit(CLI::App& app) {
  // The callback's copy of the pointer keeps the fields alive after this function returns.
  auto command = std::make_shared<FitCommand>();
  CLI::App* sub = app.add_subcommand(
      "fit",
      "Fit one rate law to one curve, or to several curves jointly (several files, or several concentration "
      "columns): the least-squares optimum beside the programs' own result, standard errors, profile "
      "intervals, a verdict per parameter and the combinations the data determine.");
  sub->add_option("FILE", command->files, "CSV files or the programs' input data files (VARSIN.DAT ...)")
      ->required();
  add_fit_options(*sub, command->args);
  sub->add_option("--json", command->json_path, "Write the result as JSON to this file (- for standard output)");
  sub->add_option("--report", command->report_path, "Write the text report to this file as well");
  sub->callback([command] { run_fit(*command); });
}

}  // namespace kin::cli
