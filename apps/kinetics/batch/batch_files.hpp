#pragma once
// A batch's files read, fitted and drawn on all cores (batch_run.hpp): each curve fitted,
// and with --plots drawn, on the thread that took it, its data let go right after; what
// the summary needs of each file kept in the file's slot.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_curves.hpp"
#include "batch/batch_progress.hpp"

namespace kin::cli {

struct BatchJob {
  const std::vector<std::string>& files;
  std::function<InputOptions(size_t file)> options;
  const analysis::ModelInfo& model;
  BatchFitSettings settings;
  int jobs = 1;
  std::string plots;  // the pictures' folder; empty: none
  // On the thread that finished the file, with its rows, which it may take.
  std::function<void(size_t file, std::string& rows)> finished = {};
};

// One file of a batch once the work is over.
struct BatchFile {
  bool read = false, finished = false;  // every curve done
  std::string rows;                     // when finished: its rows, each with its line end
  // Read but not finished (an interrupt): each curve's source and its row where done.
  std::vector<RowSource> sources;
  std::vector<std::optional<std::string>> rows_done;
  std::vector<std::string> pictures;  // with --plots: one name per curve, empty where none
  std::vector<std::string> errors;    // why its curves could not be read, where none could
  size_t curves = 0, done = 0, failed = 0, readable = 0;
};

struct BatchFiles {
  std::vector<BatchFile> files;
  size_t readable = 0;
  std::optional<std::string> picture_failure;  // a picture that could not be written: why
};

// `progress` counts each file as one curve from the start and adds its further curves when
// it is read, so the total is known from the start for files of one curve.
BatchFiles run_batch_files(const BatchJob& job, ProgressBar& progress);

}  // namespace kin::cli
