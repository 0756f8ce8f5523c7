#pragma once
// `batch --plots DIR`: one PNG per curve and an index.html with the summary table and each
// curve's picture, linked relatively so the folder opens from file:// without a server.

#include <optional>
#include <string>
#include <vector>

#include "batch/batch_curves.hpp"

namespace kin::cli {

// Writes the pictures of the fitted curves and the index; `table` is the summary CSV.
// Throws std::runtime_error when the folder or a file cannot be written; the pictures
// this call wrote are then removed again.
void write_batch_plots(const std::string& dir, const std::vector<BatchCurve>& curves,
                       const std::vector<std::optional<FittedCurve>>& fitted, const analysis::ModelInfo& model,
                       const std::string& table);

// The picture's file name for the i-th curve: its number and a safe form of its source.
std::string picture_name(size_t i, const RowSource& source);

}  // namespace kin::cli
