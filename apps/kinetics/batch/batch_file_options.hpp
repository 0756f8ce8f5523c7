#pragma once
// The options each file of a batch is read with, built where the file is read: the
// conditions of the last argument that names it or its folder, and its share of the
// --s0/--x0/--ci lists, counted over every file of every slice so that a slice reads its
// files as the whole batch would.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "input/curve_conditions.hpp"

namespace kin::cli {

class BatchFileOptions {
 public:
  // `all` are every slice's files in the batch's order; the three must outlive this.
  // Throws InputError when a list does not give one value per curve.
  BatchFileOptions(const std::vector<std::string>& all, const std::vector<FileArgument>& arguments,
                   const InputOptions& input);
  InputOptions of(size_t file) const;  // all[file]'s

 private:
  const std::vector<std::string>& all_;
  const std::vector<FileArgument>& arguments_;
  const InputOptions& input_;
  std::unordered_map<std::string_view, size_t> last_argument_;  // a named path's last argument
  std::vector<size_t> first_curve_;                              // where the lists are given
};

}  // namespace kin::cli
