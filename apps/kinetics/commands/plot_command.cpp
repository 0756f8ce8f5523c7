/*
 * Draws observed curves with a fitted line, a line from a program's report, or both, and writes
 * the picture. The run settles the output name, its format and the overwrite questions before it
 * loads the curves, so a refused name costs no fit. It then assembles the curves, reads the report
 * if one is named, fits unless the report replaces the fit, and renders. Failures are printed and
 * become an exit status for the command-line library.
 */
#include "commands/plot_command.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "commands/exit_status.hpp"
#include "commands/fit_args.hpp"
#include "output/no_overwrite.hpp"
#include "output/output_file.hpp"
#include "plot/plot_build.hpp"
#include "input/report_reader.hpp"

namespace kin::cli {
namespace {

struct PlotArgs {
  FitArgs fit;
  std::vector<std::string> files;
  std::string out;
  std::string from_report, compare_report;
  bool log_y = false;
  bool y_from_zero = false;
  bool force = false;
};

// Being noreturn lets run_plot carry on after its checks without an else branch. The callback
// passes this exception on unprinted, because the message is already out.
[[noreturn]] void stop(int status, const std::string& message) {
  std::fprintf(stderr, "kinetics plot: %s\n", message.c_str());
  throw CLI::RuntimeError(status);
}

int run_plot(const PlotArgs& a) {
  // data/a.csv gives a.png in the current folder, as stem() drops both folder and extension.
  // front() needs a non-empty list, which the required files option provides.
  const std::string out =
      a.out.empty() ? std::filesystem::path(a.files.front()).stem().string() + ".png" : a.out;
  const std::optional<PlotFormat> format = format_of(out);
  if (!format) stop(EXIT_BAD_INPUT, out + ": the picture's name must end in .png, .svg or .pdf");
  if (!a.from_report.empty() && !a.compare_report.empty())
    stop(EXIT_BAD_INPUT, "--from-report and --compare-report exclude each other");

  std::vector<std::string> inputs = a.files;
  for (const std::string& report : {a.from_report, a.compare_report})
    if (!report.empty()) inputs.push_back(report);
  // Reports count as inputs too, and --force is not consulted here.
  refuse_to_replace_input(out, inputs);
  // A name the user did not give replaces nothing unasked: a.csv's picture is a.png,
  // which may be another picture of the user's.
  if (a.out.empty()) refuse_to_replace(out, a.force);

  Assembly assembly = assemble_files(a.fit, a.files);
  const analysis::ModelInfo& model = *assembly.problem.model;
  const std::string report_path = a.from_report.empty() ? a.compare_report : a.from_report;
  std::optional<std::vector<double>> report;
  if (!report_path.empty()) {
    // The test counts curves, not files, so a single file that yields two curves is refused as
    // well.
    if (assembly.problem.curves.size() != 1)
      stop(EXIT_BAD_INPUT, "a program's report belongs to one curve; give one file with --from-report");
    report = read_report_parameters(report_path, model);
  }

  std::optional<analysis::Result> result;
  if (a.from_report.empty()) result = analysis::analyse(assembly.problem, assembly.options);
  // Holds bare pointers into result and report, so both must outlive the drawing; null marks a
  // source that is absent.
  PlotSources sources{result ? &*result : nullptr, report ? &*report : nullptr,
                      std::filesystem::path(report_path).filename().string()};
  const Figure figure = fit_figure(model, assembly.problem.curves, sources, {assembly.units, a.log_y, a.y_from_zero});
  write_output(out, render_figure(figure, *format), "plot file");
  // Checked after the write, so a fit that stopped early still leaves its picture while the exit
  // status reports the limit. With --from-report there is no result and the status is EXIT_DONE.
  if (result && result->termination != analysis::Termination::converged) {
    std::fprintf(stderr, "kinetics plot: the fit stopped before its optimum (%s); the picture shows where\n",
                 result->message.c_str());
    return EXIT_FIT_LIMIT;
  }
  return EXIT_DONE;
}

}  // namespace

void register_plot(CLI::App& app) {
  auto args = std::make_shared<PlotArgs>();
  CLI::App* sub = app.add_subcommand("plot", "Draw the observations, the fitted curve and the residuals.");
  add_fit_options(*sub, args->fit);
  sub->add_option("files", args->files, "CSV or data files (several: a joint fit, one colour each)")->required();
  sub->add_option("--out,-o", args->out, "NAME.png, NAME.svg or NAME.pdf (default: the first file's name .png)");
  sub->add_option("--from-report", args->from_report, "draw the curve of a program's report file instead of the fit");
  sub->add_option("--compare-report", args->compare_report, "draw a program's report curve beside the fit");
  sub->add_flag("--log-y", args->log_y, "a logarithmic concentration axis");
  sub->add_flag("--y-from-zero", args->y_from_zero,
                "the concentration axis from 0 (default: the data's range with a margin, so a curve of low "
                "conversion shows its shape)");
  sub->add_flag("--force", args->force, "without --out: replace an existing picture of the default name");
  sub->callback([args] {
    int status = EXIT_DONE;
    try {
      status = run_plot(*args);
    } catch (const CLI::RuntimeError&) {
      throw;
    } catch (const std::exception& e) {
      stop(EXIT_BAD_INPUT, e.what());
    }
    if (status != EXIT_DONE) throw CLI::RuntimeError(status);
  });
}

}  // namespace kin::cli
