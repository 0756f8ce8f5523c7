/*
 * Splits files, in order, into groups whose sizes sum to at most the budget, a larger file alone.
 */
#include "batch/read_ahead.hpp"

#include <filesystem>
#include <system_error>

namespace kin::cli {

std::vector<std::vector<std::string>> read_waves(const std::vector<std::string>& files, std::uintmax_t budget) {
  std::vector<std::vector<std::string>> waves;
  std::uintmax_t held = 0;
  for (const std::string& file : files) {
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) size = 0;  // not a regular file: its error row costs nothing
    // With a budget of 100, sizes 60, 30, 20 give waves {60, 30} and {20}.
    if (waves.empty() || (held + size > budget && !waves.back().empty())) {
      waves.emplace_back();
      held = 0;
    }
    waves.back().push_back(file);
    held += size;
  }
  return waves;
}

}  // namespace kin::cli
