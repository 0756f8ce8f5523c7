// merge on two arbitrary parts (the bytes split at their first NUL): the joined summary
// or an InputError. What merges is a summary merge takes again, unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/merge_command.hpp"
#include "input/input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const size_t cut = bytes.find('\0');
  std::vector<std::string> texts = {bytes.substr(0, cut)};
  if (cut != std::string::npos) texts.push_back(bytes.substr(cut + 1));
  const std::vector<std::string> names = {"part1.csv", "part2.csv"};
  std::string merged;
  try {
    merged = kin::cli::merge_summaries({names.begin(), names.begin() + static_cast<long>(texts.size())}, texts);
  } catch (const kin::cli::InputError&) {
    return 0;
  }
  try {
    if (kin::cli::merge_summaries({"merged.csv"}, {merged}) != merged) std::abort();
  } catch (const kin::cli::InputError&) {
    std::abort();
  }
  return 0;
}
