#include "batch/batch_files.hpp"

#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "batch/batch_interrupt.hpp"
#include "batch/batch_plots.hpp"
#include "batch/batch_run.hpp"
#include "batch/read_ahead.hpp"
#include "input/csv_table.hpp"
#include "plot/plot_build.hpp"
#include "output/output_file.hpp"

namespace kin::cli {
namespace {

// A file while it is read and fitted: its curves and their results, each curve's let go
// once it is fitted (and drawn).
struct FileWork {
  std::optional<InputFile> opened;  // from its size's look to its read
  std::vector<BatchCurve> curves;
  std::vector<std::optional<FittedCurve>> fitted;
};

// The reasons of the first curves of a batch that could read none are shown; these many.
constexpr size_t ERRORS_KEPT = 10;

class BatchWork {
 public:
  BatchWork(const BatchJob& job, ProgressBar& progress)
      : job_(job), progress_(progress), work_(job.files.size()), out_{std::vector<BatchFile>(job.files.size())},
        counts_(job.files.size(), 0), first_(job.files.size() + 1, 0), waiting_(job.files.size()) {}

  BatchFiles run() {
    BatchSteps steps;
    steps.size = [&](size_t f) { return size(f); };
    steps.read = [&](size_t f) { return read(f); };
    steps.fit = [&](size_t f, size_t c) { fit(f, c); };
    steps.finish = [&](size_t f) { finish(f); };
    steps.stopped = [&] { return stopped(); };
    run_batch_steps(job_.files.size(), job_.jobs, READ_AHEAD, steps);
    for (size_t f = 0; f < work_.size(); ++f)
      if (out_.files[f].read && !out_.files[f].finished) keep_unfinished(f);
    for (const BatchFile& f : out_.files) out_.readable += f.readable;
    if (failed_) out_.picture_failure = failure_;
    return std::move(out_);
  }

 private:
  bool stopped() const { return failed_.load(std::memory_order_relaxed) || InterruptGuard::requested(); }

  // The file is opened here and its size taken from the descriptor; read() reads it
  // from there: one open, one fstat, one read and one close a file. Anything but a
  // regular file has size 0: its error row costs nothing.
  std::uintmax_t size(size_t f) {
    std::optional<InputFile>& opened = work_[f].opened;
    opened.emplace(job_.files[f]);
    return opened->size();
  }

  size_t read(size_t f) {
    FileWork& w = work_[f];
    BatchFile& out = out_.files[f];
    try {
      w.curves = read_batch_file(job_.files[f], job_.options(f), job_.model, w.opened ? &*w.opened : nullptr);
    } catch (const std::exception& e) {  // the options of a file, or memory
      w.curves.assign(1, BatchCurve{{job_.files[f], ""}, std::nullopt, e.what()});
    }
    w.opened.reset();
    w.fitted.resize(w.curves.size());
    out.read = true;
    out.curves = w.curves.size();
    for (const BatchCurve& c : w.curves) {
      if (c.loaded) ++out.readable;
      else if (out.errors.size() < ERRORS_KEPT) out.errors.push_back(c.error);
    }
    if (!job_.plots.empty()) out.pictures.resize(w.curves.size());
    progress_.add_curves(w.curves.size() - 1);  // each file counted as one curve from the start
    if (!job_.plots.empty()) number(f, w.curves.size());
    return w.curves.size();
  }

  void fit(size_t f, size_t c) {
    FileWork& w = work_[f];
    BatchCurve& curve = w.curves[c];
    std::optional<FittedCurve>& fitted = w.fitted[c];
    try {
      fitted = fit_batch_curve(curve, job_.model, job_.settings);
    } catch (const std::exception& e) {  // memory, where the fit's own errors are rows already
      fitted = FittedCurve{error_row(curve.source, job_.model, e.what(), -1, job_.settings.diagnostics), true, {}, {}};
    }
    progress_.curve_done(fitted->failed);
    // A curve that was read is drawn, fitted or not: its points show what went wrong.
    // After an interrupt the pictures stop; the index still shows those drawn.
    if (!job_.plots.empty() && curve.loaded && !stopped()) draw(f, c);
    curve.loaded.reset();
    fitted->result.reset();
  }

  void finish(size_t f) {
    FileWork& w = work_[f];
    BatchFile& out = out_.files[f];
    for (std::optional<FittedCurve>& r : w.fitted) {
      // A file of one curve gives its row as it is, with no copy.
      if (out.rows.empty()) out.rows = std::move(r->row);
      else out.rows += r->row;
      out.rows += '\n';
      ++out.done;
      if (r->failed) ++out.failed;
    }
    out.finished = true;
    w = FileWork{};
    if (job_.finished) job_.finished(f, out.rows);
  }

  // An interrupt left some of the file's curves unfitted: their sources are kept for
  // their rows, which say so.
  void keep_unfinished(size_t f) {
    FileWork& w = work_[f];
    BatchFile& out = out_.files[f];
    for (size_t c = 0; c < w.curves.size(); ++c) {
      out.sources.push_back(w.curves[c].source);
      if (w.fitted[c]) {
        out.rows_done.push_back(std::move(w.fitted[c]->row));
        ++out.done;
        if (w.fitted[c]->failed) ++out.failed;
      } else {
        out.rows_done.emplace_back();
      }
    }
    w = FileWork{};
  }

  // The picture of a fitted curve. Its name holds the curve's number in the whole batch,
  // known once every file before it is read: until then its bytes wait.
  void draw(size_t f, size_t c) {
    try {
      const FileWork& w = work_[f];
      const FittedCurve& fitted = *w.fitted[c];
      PlotSources sources{fitted.result ? &*fitted.result : nullptr, nullptr, ""};
      const Figure figure = fit_figure(job_.model, {w.curves[c].loaded->curve}, sources, {fitted.units});
      std::string bytes = render_figure(figure, PlotFormat::png, 720, 512);
      size_t number = 0;
      {
        std::lock_guard<std::mutex> lock(numbering_);
        if (f >= numbered_) {
          waiting_[f].push_back({c, w.curves[c].source, std::move(bytes)});
          return;
        }
        number = first_[f] + c;
      }
      write_picture(f, c, number, w.curves[c].source, bytes);
    } catch (const std::exception& e) {
      fail(e.what());
    }
  }

  // The file's number of curves is known: the files numbered so far may be more, and
  // the pictures waiting for their numbers are written.
  void number(size_t f, size_t curves) {
    std::vector<std::pair<size_t, std::vector<Waiting>>> ready;
    {
      std::lock_guard<std::mutex> lock(numbering_);
      counts_[f] = curves;
      for (; numbered_ < counts_.size() && counts_[numbered_] > 0; ++numbered_) {
        first_[numbered_ + 1] = first_[numbered_] + counts_[numbered_];
        if (!waiting_[numbered_].empty()) ready.emplace_back(numbered_, std::move(waiting_[numbered_]));
      }
    }
    for (auto& [file, pictures] : ready)
      for (Waiting& p : pictures)
        if (!stopped()) write_picture(file, p.curve, first_[file] + p.curve, p.source, p.bytes);
  }

  // The file's curves may be let go by now: the picture's source comes with it.
  void write_picture(size_t f, size_t c, size_t number, const RowSource& source, const std::string& bytes) {
    try {
      const std::string name = picture_name(number, source);
      write_output(job_.plots + "/" + name, bytes, "picture");
      out_.files[f].pictures[c] = name;
    } catch (const std::exception& e) {
      fail(e.what());
    }
  }

  void fail(const std::string& why) {
    std::lock_guard<std::mutex> lock(numbering_);
    if (!failed_) failure_ = why;
    failed_ = true;
  }

  struct Waiting {
    size_t curve;
    RowSource source;
    std::string bytes;
  };

  const BatchJob& job_;
  ProgressBar& progress_;
  std::vector<FileWork> work_;
  BatchFiles out_;
  std::mutex numbering_;
  std::vector<size_t> counts_;  // each file's curves, 0 until it is read
  std::vector<size_t> first_;   // each file's first curve in the batch, for the files numbered
  size_t numbered_ = 0;         // files whose first curve is known
  std::vector<std::vector<Waiting>> waiting_;  // pictures drawn before their number was known
  std::atomic<bool> failed_{false};
  std::string failure_;
};

}  // namespace

BatchFiles run_batch_files(const BatchJob& job, ProgressBar& progress) { return BatchWork(job, progress).run(); }

}  // namespace kin::cli
