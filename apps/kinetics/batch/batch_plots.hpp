#pragma once
// `batch --plots DIR`: one PNG per curve and an index.html with the summary table and each
// curve's picture, linked relatively so the folder opens from file:// without a server.

#include <optional>
#include <string>
#include <vector>

#include "batch/batch_curves.hpp"

namespace kin::cli {

// The pictures of a wave of a batch's curves, the first of them the batch's curve number
// `first` (0-based): one name per curve, empty where it has none. Throws
// std::runtime_error when one cannot be written, after removing those it wrote.
std::vector<std::string> write_pictures(const std::string& dir, const std::vector<BatchCurve>& curves,
                                        const std::vector<std::optional<FittedCurve>>& fitted,
                                        const analysis::ModelInfo& model, size_t first);

// The index of the pictures (one name per row of `table`, the summary CSV).
void write_index(const std::string& dir, const std::string& table, const std::vector<std::string>& pictures);

// Removes the pictures named (a run that ends with none of its pictures left).
void remove_pictures(const std::string& dir, const std::vector<std::string>& pictures);

// The picture's file name for the i-th curve: its number and a safe form of its source.
std::string picture_name(size_t i, const RowSource& source);

}  // namespace kin::cli
