#include "commands/batch_command.hpp"

#include <fmt/format.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "batch/batch_curves.hpp"
#include "batch/batch_inputs.hpp"
#include "batch/batch_interrupt.hpp"
#include "batch/batch_plots.hpp"
#include "batch/batch_run.hpp"
#include "batch/read_ahead.hpp"
#include "batch/summary_cells.hpp"
#include "commands/exit_status.hpp"
#include "input/curve_conditions.hpp"
#include "output/message_text.hpp"
#include "output/output_file.hpp"

namespace kin::cli {
namespace {

struct BatchArgs {
  FitArgs fit;
  bool no_profiles = false;
  bool diagnostics = false;
  int jobs = 0;
  std::string shard;
  std::string out = "-";  // standard output
  std::string plots;
  std::vector<std::string> inputs;
};

[[noreturn]] void stop(int status, const std::string& message) {
  if (!message.empty()) std::fprintf(stderr, "kinetics batch: %s\n", message.c_str());
  throw CLI::RuntimeError(status);
}

// A summary or a picture folder that cannot be written is said before the curves are
// fitted, not after an hour of fitting them.
void check_writable(const BatchArgs& a) {
  if (!a.out.empty() && a.out != "-") {
    const std::filesystem::path parent = std::filesystem::path(a.out).parent_path();
    const std::string folder = parent.empty() ? "." : parent.string();
    std::error_code ec;
    if (std::filesystem::is_directory(a.out, ec)) stop(EXIT_BAD_INPUT, a.out + ": is a folder, not a file");
    if (access(folder.c_str(), W_OK) != 0)
      stop(EXIT_BAD_INPUT, a.out + ": cannot be written (" + std::strerror(errno) + ")");
  }
  if (!a.plots.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(a.plots, ec);
    if (ec || access(a.plots.c_str(), W_OK) != 0)
      stop(EXIT_BAD_INPUT, a.plots + ": cannot be written (" + (ec ? ec.message() : std::strerror(errno)) + ")");
  }
}

BatchFitSettings fit_settings(const BatchArgs& a) { return {a.fit, !a.no_profiles, a.diagnostics, !a.plots.empty()}; }

// Fits the curves and returns the summary's rows of the curves done, in input order.
struct BatchOutcome {
  std::string table;
  size_t done = 0, failed = 0;
  std::set<std::string> files_left;  // files with a curve an interrupt left unfitted
};

// The summary's rows of the curves, in input order; a curve an interrupt left unfitted
// keeps its row, marked.
BatchOutcome summary_of(const std::vector<BatchCurve>& curves, const std::vector<std::optional<FittedCurve>>& fitted,
                        const analysis::ModelInfo& model, const BatchArgs& a) {
  BatchOutcome out;
  out.table = batch_header(model, a.diagnostics) + "\n";
  size_t size = out.table.size();
  for (const std::optional<FittedCurve>& f : fitted) size += f ? f->row.size() + 1 : 0;
  out.table.reserve(size);
  for (size_t i = 0; i < fitted.size(); ++i) {
    const std::optional<FittedCurve>& f = fitted[i];
    if (!f) {
      out.table += interrupted_row(curves[i].source, model, a.diagnostics);
      out.table += '\n';
      out.files_left.insert(curves[i].source.file);
      continue;
    }
    out.table += f->row;
    out.table += '\n';
    ++out.done;
    if (f->failed) ++out.failed;
  }
  return out;
}

// Reads and fits the files wave by wave (read_ahead.hpp), draws a wave's pictures, and
// lets its curves go.
struct BatchCurves {
  std::vector<BatchCurve> curves;  // without their data
  std::vector<std::optional<FittedCurve>> fitted;
  size_t readable = 0;
  std::vector<std::string> pictures;  // with --plots: one name per curve, empty where none
};

// A picture that cannot be written ends the batch as status 2 says: no summary written
// (an old one left as it was), and no pictures of this run left.
[[noreturn]] void stop_pictures(const BatchArgs& a, const BatchCurves& done, const std::runtime_error& e) {
  remove_pictures(a.plots, done.pictures);
  stop(EXIT_BAD_INPUT, std::string(e.what()) + "; no summary written");
}

BatchCurves read_and_fit(const std::vector<std::string>& files, const std::map<std::string, InputOptions>& options,
                         const analysis::ModelInfo& model, const BatchArgs& a) {
  const BatchFitSettings settings = fit_settings(a);
  BatchCurves out;
  ProgressBar progress(0, ProgressBar::stderr_is_terminal());
  for (const std::vector<std::string>& wave : read_waves(files)) {
    std::vector<BatchCurve> curves = read_batch_curves(wave, options, model, a.jobs);
    progress.add_curves(curves.size());
    std::vector<std::optional<FittedCurve>> fitted = run_curves<FittedCurve>(
        curves.size(), a.jobs, [&](size_t i) { return fit_batch_curve(curves[i], model, settings); },
        [](const FittedCurve& f) { return f.failed; }, progress);
    if (!a.plots.empty()) {
      try {
        for (std::string& name : write_pictures(a.plots, curves, fitted, model, out.curves.size()))
          out.pictures.push_back(std::move(name));
      } catch (const std::runtime_error& e) {
        stop_pictures(a, out, e);
      }
    }
    for (size_t i = 0; i < curves.size(); ++i) {
      if (curves[i].loaded) ++out.readable;
      curves[i].loaded.reset();
      if (fitted[i]) fitted[i]->result.reset();
      out.curves.push_back(std::move(curves[i]));
      out.fitted.push_back(std::move(fitted[i]));
    }
  }
  return out;
}

// The options each file is read with: the conditions of the argument it came from (a
// folder's are each of its files'), and its share of the --s0/--x0/--ci lists, counted
// over every file of every slice so that a slice reads its files as the whole batch would.
std::map<std::string, InputOptions> options_by_file(const std::vector<std::string>& all,
                                                    const std::vector<FileArgument>& arguments,
                                                    const InputOptions& input) {
  std::vector<FileArgument> files;
  for (const std::string& path : all) {
    FileArgument f;
    f.path = path;
    for (const FileArgument& a : arguments)
      if (path == a.path || path.rfind(a.path + "/", 0) == 0) f.s0 = a.s0, f.x0 = a.x0, f.ci = a.ci;
    files.push_back(f);
  }
  const std::vector<InputOptions> per_file = options_per_file(files, input);
  std::map<std::string, InputOptions> out;
  for (size_t i = 0; i < all.size(); ++i) out.emplace(all[i], per_file[i]);
  return out;
}

void run_batch(BatchArgs& a) {
  const analysis::ModelInfo* model = analysis::find_model(a.fit.input.model);
  if (a.fit.input.model.empty()) stop(EXIT_BAD_INPUT, "--model is required (kinetics models lists them)");
  if (!model) stop(EXIT_BAD_INPUT, "no model '" + a.fit.input.model + "' (kinetics models lists them)");
  if (a.jobs == 0) a.jobs = machine_cores();
  if (a.jobs < 0 || a.jobs > MAX_JOBS)
    stop(EXIT_BAD_INPUT, fmt::format("--jobs {}: give from 1 to {} curves at once", a.jobs, MAX_JOBS));
  Shard shard;
  try {
    if (!a.shard.empty()) shard = parse_shard(a.shard);
  } catch (const std::invalid_argument& e) {
    stop(EXIT_BAD_INPUT, e.what());
  }
  check_writable(a);
  std::vector<FileArgument> arguments;
  std::vector<std::string> paths;
  for (const std::string& input : a.inputs) {
    arguments.push_back(file_argument(input));
    paths.push_back(arguments.back().path);
  }
  std::vector<SameFile> again;
  const std::vector<std::string> all = expand_inputs(paths, a.out == "-" ? "" : a.out, &again);
  for (const SameFile& d : again)
    std::fprintf(stderr, "kinetics batch: %s is %s again (the same file): taken once\n", printable(d.name).c_str(),
                 printable(d.kept).c_str());
  if (all.empty()) stop(EXIT_BAD_INPUT, "no input files");
  const std::map<std::string, InputOptions> options = options_by_file(all, arguments, a.fit.input);
  const std::vector<std::string> files = shard_files(all, shard);
  if (files.empty()) {
    // More slices than files: this slice is empty, and the merge expects its part.
    write_output(a.out, batch_header(*model, a.diagnostics) + "\n", "summary file");
    std::fprintf(stderr, "kinetics batch: shard %d/%d has no files (%zu in all)\n", shard.k, shard.n, all.size());
    return;
  }

  InterruptGuard interrupts;
  BatchCurves read = read_and_fit(files, options, *model, a);
  const std::vector<BatchCurve>& curves = read.curves;
  const std::vector<std::optional<FittedCurve>>& fitted = read.fitted;
  if (read.readable == 0 && !InterruptGuard::requested()) {
    constexpr size_t shown = 10;  // the first reasons tell; a thousand would bury them
    for (size_t i = 0; i < curves.size() && i < shown; ++i)
      std::fprintf(stderr, "kinetics batch: %s\n", curves[i].error.c_str());
    if (curves.size() > shown) std::fprintf(stderr, "kinetics batch: ... and %zu more\n", curves.size() - shown);
    stop(EXIT_BAD_INPUT, "nothing could be read; no summary written");
  }

  const BatchOutcome outcome = summary_of(curves, fitted, *model, a);
  if (InterruptGuard::requested() && outcome.done == 0)
    stop(128 + InterruptGuard::signal_number(),
         fmt::format("interrupted before any curve was done ({} files given): no summary written", files.size()));
  InterruptGuard::begin_writing();
  // The index before the summary, as the pictures are.
  if (!a.plots.empty()) {
    try {
      write_index(a.plots, outcome.table, read.pictures);
    } catch (const std::runtime_error& e) {
      stop_pictures(a, read, e);
    }
  }
  write_output(a.out, outcome.table, "summary file");

  if (InterruptGuard::requested()) {
    stop(128 + InterruptGuard::signal_number(),
         fmt::format("interrupted: the summary holds the {} curves done; {} of the {} files given are not done "
                     "(their rows say {}, and merge refuses the summary)",
                     outcome.done, outcome.files_left.size(), files.size(), INTERRUPTED));
  }
  if (outcome.failed > 0)
    stop(EXIT_FIT_LIMIT, fmt::format("{} of {} curves failed (their rows say why)", outcome.failed, curves.size()));
}

}  // namespace

void register_batch(CLI::App& app) {
  auto args = std::make_shared<BatchArgs>();
  CLI::App* sub = app.add_subcommand(
      "batch", "Fit every curve of many files independently, on all cores; one CSV row per curve.");
  add_fit_options(*sub, args->fit);
  // Each curve is fitted alone: there is nothing to share.
  sub->get_option("--share")->group("");
  sub->add_flag("--no-profiles", args->no_profiles, "leave out the profile intervals (much faster)");
  sub->add_flag("--diagnostics", args->diagnostics,
                "add the residuals' runs test and lag-1 autocorrelation (runs,runs_p,autocorrelation after error)");
  sub->add_option("--jobs,-j", args->jobs, "curves fitted at once (default: the machine's cores)");
  sub->add_option("--shard", args->shard, "K/N: fit only the K-th of N slices of the files, for many machines");
  sub->add_option("--out,-o", args->out, "the summary CSV (default: standard output)");
  sub->add_option("--plots", args->plots, "a folder for one PNG per curve and an index.html");
  sub->add_option("inputs", args->inputs, "CSV or data files, or folders of them")->required();
  sub->callback([args] {
    try {
      run_batch(*args);
    } catch (const CLI::RuntimeError&) {
      throw;
    } catch (const std::exception& e) {
      stop(EXIT_BAD_INPUT, e.what());
    }
  });
}

}  // namespace kin::cli
