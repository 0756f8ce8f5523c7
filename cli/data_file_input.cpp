// One of the programs' input data files read into a curve.

#include <algorithm>

#include "cli/input_rules.hpp"

namespace kin::cli {
namespace {

std::string base_name(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The program whose data file the name is (VARSIN.DAT, any case), else nullptr.
const analysis::ModelInfo* program_of_name(const std::string& path) {
  const std::string name = lower(base_name(path));
  for (const analysis::ModelInfo& m : analysis::models())
    if (lower(m.data_file) == name) return &m;
  return nullptr;
}

}  // namespace

bool is_data_file_name(const std::string& path, const InputOptions& options) {
  if (program_of_name(path)) return true;
  const std::string name = lower(base_name(path));
  return !options.model.empty() && name.size() > 4 && name.compare(name.size() - 4, 4, ".dat") == 0;
}

std::vector<LoadedCurve> load_data_file_curve(const std::string& path, const InputOptions&) {
  throw InputError(path, 0, 0, "the programs' data files are read by the core's layout code, which is not built in yet");
}

}  // namespace kin::cli
