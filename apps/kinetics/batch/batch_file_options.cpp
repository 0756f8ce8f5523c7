#include "batch/batch_file_options.hpp"

namespace kin::cli {
namespace {

// A folder named "curves/" lists its files as "curves/NAME": the name without its
// trailing slashes is the one its files begin with.
std::string_view without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

BatchFileOptions::BatchFileOptions(const std::vector<std::string>& all, const std::vector<FileArgument>& arguments,
                                   const InputOptions& input)
    : all_(all), arguments_(arguments), input_(input) {
  for (size_t i = 0; i < arguments.size(); ++i) last_argument_[without_trailing_slashes(arguments[i].path)] = i;
  if (!has_lists(input)) return;
  first_curve_.reserve(all.size());
  size_t total = 0;
  for (const std::string& path : all) {
    first_curve_.push_back(total);
    total += curves_of_file(path, input);
  }
  check_list_counts(input, total);
}

InputOptions BatchFileOptions::of(size_t file) const {
  const std::string& path = all_[file];
  // The file itself, or a folder above it, named as an argument: the last such argument
  // gives its conditions.
  FileArgument f{path, {}, {}, {}};
  size_t best = arguments_.size();
  auto consider = [&](std::string_view name) {
    auto at = last_argument_.find(name);
    if (at != last_argument_.end() && (best == arguments_.size() || at->second > best)) best = at->second;
  };
  consider(path);
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    consider(std::string_view(path).substr(0, slash));
  if (path.size() > 1 && path[0] == '/') consider("/");
  if (best < arguments_.size()) {
    const FileArgument& a = arguments_[best];
    f.s0 = a.s0, f.x0 = a.x0, f.ci = a.ci;
  }
  return options_of_file(f, input_, first_curve_.empty() ? 0 : first_curve_[file]);
}

}  // namespace kin::cli
