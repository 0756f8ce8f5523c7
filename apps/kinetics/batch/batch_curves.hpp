#pragma once
// A batch's curves: every file read into its curves, or into one error when it cannot be,
// and each curve fitted on its own into its summary row.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_table.hpp"
#include "commands/fit_args.hpp"
#include "input/input.hpp"

namespace kin::cli {

struct BatchCurve {
  RowSource source;
  std::optional<LoadedCurve> loaded;  // none when the file could not be read
  std::string error;                  // why not
};

// The curves of one file in its column order, or one entry with the error that kept it
// from being read (or from being data for `model`). `opened`: the file opened already
// (its size looked at), read from it rather than opened again; none opens it by name.
std::vector<BatchCurve> read_batch_file(const std::string& file, const InputOptions& input,
                                        const analysis::ModelInfo& model, InputFile* opened = nullptr);

// The curves of the files, in the files' order and each file's column order. Reads on
// `jobs` threads; a file that cannot be read (or is not data for `model`) is one entry
// with its error.
std::vector<BatchCurve> read_batch_curves(const std::vector<std::string>& files,
                                          const std::map<std::string, InputOptions>& input,
                                          const analysis::ModelInfo& model, int jobs);

// How every curve of a batch is fitted: as `kinetics fit` fits it alone.
struct BatchFitSettings {
  FitArgs fit;
  bool profiles = true;
  bool diagnostics = false;  // the residuals' columns after error
  // The analysis kept beside the row, for the pictures; without them it is freed where
  // the curve was fitted, on that curve's core.
  bool keep_result = true;
};

struct FittedCurve {
  std::string row;
  bool failed = false;
  std::optional<analysis::Result> result;  // for the pictures, in the programs' units
  DataUnits units;                         // what the row is written in
};

FittedCurve fit_batch_curve(const BatchCurve& curve, const analysis::ModelInfo& model,
                            const BatchFitSettings& settings);

}  // namespace kin::cli
