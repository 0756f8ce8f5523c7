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

#include "batch/batch_phases.hpp"
#include "batch/batch_curves.hpp"
#include "batch/batch_file_options.hpp"
#include "batch/batch_files.hpp"
#include "batch/batch_inputs.hpp"
#include "batch/batch_interrupt.hpp"
#include "batch/batch_plots.hpp"
#include "batch/batch_run.hpp"
#include "batch/summary_cells.hpp"
#include "batch/summary_stream.hpp"
#include "commands/exit_status.hpp"
#include "input/curve_conditions.hpp"
#include "output/message_text.hpp"
#include "output/output_file.hpp"
#include "output/streamed_output.hpp"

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

struct BatchOutcome {
  std::string table;
  size_t curves = 0, done = 0, failed = 0;
  std::vector<std::string> pictures;  // with --plots: one name per row, empty where none
  std::set<std::string> files_left;   // files with a curve an interrupt left unfitted
};

// The summary's rows of the files from `from` on (those before are written already), in
// input order, and the counts of all; a curve an interrupt left unfitted (or a file it
// left unread) keeps its row, marked.
BatchOutcome summary_of(const std::vector<std::string>& files, BatchFiles& read, const analysis::ModelInfo& model,
                        const BatchArgs& a, size_t from) {
  BatchOutcome out;
  size_t size = 0;
  for (size_t i = from; i < files.size(); ++i) size += read.files[i].rows.size();
  out.table.reserve(size + 4096);
  for (size_t i = 0; i < files.size(); ++i) {
    BatchFile& f = read.files[i];
    out.done += f.done;
    out.failed += f.failed;
    if (!a.plots.empty()) {
      f.pictures.resize(std::max<size_t>(1, f.curves));
      for (std::string& name : f.pictures) out.pictures.push_back(std::move(name));
    }
    if (f.finished) {
      out.curves += f.curves;
      if (i >= from) out.table += f.rows;
      continue;
    }
    out.files_left.insert(files[i]);
    if (!f.read) {
      ++out.curves;
      out.table += interrupted_row({files[i], ""}, model, a.diagnostics) + "\n";
      continue;
    }
    out.curves += f.curves;
    for (size_t c = 0; c < f.sources.size(); ++c)
      out.table += (f.rows_done[c] ? *f.rows_done[c] : interrupted_row(f.sources[c], model, a.diagnostics)) + "\n";
  }
  return out;
}

// A picture that cannot be written ends the batch as status 2 says: no summary written
// (an old one left as it was), and no pictures of this run left.
[[noreturn]] void stop_pictures(const BatchArgs& a, const std::vector<std::string>& pictures, const std::string& why) {
  remove_pictures(a.plots, pictures);
  stop(EXIT_BAD_INPUT, why + "; no summary written");
}

std::vector<std::string> all_pictures(const BatchFiles& read) {
  std::vector<std::string> out;
  for (const BatchFile& f : read.files) out.insert(out.end(), f.pictures.begin(), f.pictures.end());
  return out;
}

// What a batch holds of every file: many small allocations. The process ends right after
// the batch, so they are left to its end instead of freed one by one, a pass over every
// file after the summary is written; the pointer keeps them reachable for a leak check.
struct BatchHeld {
  std::vector<std::string> all, files;
  BatchFiles read;
};
BatchHeld& held_to_the_end() {
  static BatchHeld* held = new BatchHeld;
  return *held;
}

void run_batch(BatchArgs& a) {
  batch_phase("start");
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
  BatchHeld& held = held_to_the_end();
  const std::vector<std::string>& all = held.all = expand_inputs(paths, a.out == "-" ? "" : a.out, &again);
  for (const SameFile& d : again)
    std::fprintf(stderr, "kinetics batch: %s is %s again (the same file): taken once\n", printable(d.name).c_str(),
                 printable(d.kept).c_str());
  batch_phase("listed");
  if (all.empty()) stop(EXIT_BAD_INPUT, "no input files");
  const BatchFileOptions options(all, arguments, a.fit.input);
  // One slice is every file: no copy of ten thousand names before the first is read.
  const std::vector<std::string>& files = shard.n == 1 ? all : (held.files = shard_files(all, shard));
  if (files.empty()) {
    // More slices than files: this slice is empty, and the merge expects its part.
    write_output(a.out, batch_header(*model, a.diagnostics) + "\n", "summary file");
    std::fprintf(stderr, "kinetics batch: shard %d/%d has no files (%zu in all)\n", shard.k, shard.n, all.size());
    return;
  }

  // The summary's rows go out as the files are done; with --plots they are kept for the
  // index, which the summary follows.
  const std::string header = batch_header(*model, a.diagnostics) + "\n";
  StreamedOutput summary(a.out, "summary file");
  summary.write(header);
  SummaryStream stream(summary, files.size());
  InterruptGuard interrupts;
  BatchFiles& read = held.read;
  {
    ProgressBar progress(files.size(), ProgressBar::stderr_is_terminal());
    // The i-th file of the slice is the (k - 1 + i n)-th of all.
    BatchJob job{files,
                 [&](size_t i) { return options.of(static_cast<size_t>(shard.k - 1) + i * static_cast<size_t>(shard.n)); },
                 *model, fit_settings(a), a.jobs, a.plots};
    if (a.plots.empty()) job.finished = [&stream](size_t f, std::string& rows) { stream.file_done(f, rows); };
    read = run_batch_files(job, progress);
  }
  batch_phase("fitted");
  if (read.picture_failure) stop_pictures(a, all_pictures(read), *read.picture_failure);
  if (read.readable == 0 && !InterruptGuard::requested()) {
    constexpr size_t shown = 10;  // the first reasons tell; a thousand would bury them
    size_t curves = 0, listed = 0;
    for (const BatchFile& f : read.files) {
      curves += f.curves;
      for (size_t e = 0; e < f.errors.size() && listed < shown; ++e, ++listed)
        std::fprintf(stderr, "kinetics batch: %s\n", f.errors[e].c_str());
    }
    if (curves > shown) std::fprintf(stderr, "kinetics batch: ... and %zu more\n", curves - shown);
    stop(EXIT_BAD_INPUT, "nothing could be read; no summary written");
  }

  const BatchOutcome outcome = summary_of(files, read, *model, a, stream.taken());
  batch_phase("summary built");
  if (InterruptGuard::requested() && outcome.done == 0)
    stop(128 + InterruptGuard::signal_number(),
         fmt::format("interrupted before any curve was done ({} files given): no summary written", files.size()));
  InterruptGuard::begin_writing();
  // The index before the summary, as the pictures are.
  if (!a.plots.empty()) {
    try {
      write_index(a.plots, header + outcome.table, outcome.pictures);
    } catch (const std::runtime_error& e) {
      stop_pictures(a, outcome.pictures, e.what());
    }
  }
  stream.commit(outcome.table);

  batch_phase("summary written");
  if (InterruptGuard::requested()) {
    stop(128 + InterruptGuard::signal_number(),
         fmt::format("interrupted: the summary holds the {} curves done; {} of the {} files given are not done "
                     "(their rows say {}, and merge refuses the summary)",
                     outcome.done, outcome.files_left.size(), files.size(), INTERRUPTED));
  }
  if (outcome.failed > 0)
    stop(EXIT_FIT_LIMIT, fmt::format("{} of {} curves failed (their rows say why)", outcome.failed, outcome.curves));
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
