#include "batch/batch_curves.hpp"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <span>

#include "batch/batch_run.hpp"
#include "input/csv_table.hpp"
#include "input/data_file_content.hpp"

namespace kin::cli {
namespace {

// The column of a curve labelled "FILE:COLUMN"; a file of one curve has no column name.
std::string column_of(const std::string& label, const std::string& file) {
  if (label.size() > file.size() + 1 && label.compare(0, file.size(), file) == 0 && label[file.size()] == ':')
    return label.substr(file.size() + 1);
  return "";
}

}  // namespace

std::vector<BatchCurve> read_batch_file(const std::string& file, const InputOptions& input,
                                        const analysis::ModelInfo& model, InputFile* opened) {
  std::vector<BatchCurve> out;
  // A folder of many programs' files: another program's data file has another layout,
  // and read as this model's it would give numbers that mean something else.
  const analysis::ModelInfo* own = program_of_file_name(file);
  if (own && own != &model)
    return {BatchCurve{{file, ""}, std::nullopt,
                       file + ": a " + std::string(own->program) + " data file, not one of " + std::string(model.name)}};
  try {
    for (LoadedCurve& loaded : opened ? load_curves(*opened, input) : load_curves(file, input)) {
      BatchCurve c;
      c.source = {file, column_of(loaded.curve.label, file)};
      if (loaded.model && loaded.model != &model) {
        c.error = file + ": a " + std::string(loaded.model->program) + " data file, not one of " + std::string(model.name);
      } else {
        c.loaded = std::move(loaded);
      }
      out.push_back(std::move(c));
    }
    if (out.empty()) out.push_back({{file, ""}, std::nullopt, file + ": no curves"});
  } catch (const std::exception& e) {
    out.assign(1, BatchCurve{{file, ""}, std::nullopt, e.what()});
  }
  return out;
}

std::vector<BatchCurve> read_batch_curves(const std::vector<std::string>& files,
                                          const std::map<std::string, InputOptions>& input,
                                          const analysis::ModelInfo& model, int jobs) {
  std::vector<std::vector<BatchCurve>> per_file(files.size());
  parallel_curves(files.size(), jobs, [&](size_t i) { per_file[i] = read_batch_file(files[i], input.at(files[i]), model); });
  std::vector<BatchCurve> curves;
  for (size_t i = 0; i < files.size(); ++i) {
    // A file an interrupt left unread keeps its place, so the summary says it is missing.
    if (per_file[i].empty()) curves.push_back({{files[i], ""}, std::nullopt, "not read: the batch was interrupted"});
    for (BatchCurve& c : per_file[i]) curves.push_back(std::move(c));
  }
  return curves;
}

FittedCurve fit_batch_curve(const BatchCurve& curve, const analysis::ModelInfo& model,
                            const BatchFitSettings& settings) {
  FittedCurve out;
  if (!curve.loaded) {
    out.row = error_row(curve.source, model, curve.error, -1, settings.diagnostics);
    out.failed = true;
    return out;
  }
  const int n = static_cast<int>(curve.loaded->curve.t.size());
  out.units = units_of(settings.fit, std::span(&*curve.loaded, 1), std::span(&curve.source.file, 1));
  try {
    Assembly a = assemble_curve(settings.fit, *curve.loaded, curve.source.file, model);
    a.options.profiles = settings.profiles;
    // The summary has no column for the programs' own simplex result, and without it as
    // one more start the optimum is the same to the last digits (RSS within 1E-13) at a
    // sixth of the cost.
    a.options.programs_result = false;
    // Nor for the ends at the programs' RSSCRIT.
    a.options.rsscrit_intervals = false;
    // The runs test is in the row only with --diagnostics, and in a picture's notes.
    a.options.diagnostics = settings.diagnostics || settings.keep_result;
    analysis::Result result = analysis::analyse(a.problem, a.options);
    out.failed = result.termination != analysis::Termination::converged;
    if (settings.keep_result) {
      out.row = result_row(curve.source, model, result_in(result, model, a.units), settings.diagnostics);
      out.result = std::move(result);
    } else {
      out.row = result_row(curve.source, model, result_in(std::move(result), model, a.units), settings.diagnostics);
    }
  } catch (const std::exception& e) {
    out.row = error_row(curve.source, model, e.what(), n, settings.diagnostics);
    out.failed = true;
  }
  return out;
}

}  // namespace kin::cli
