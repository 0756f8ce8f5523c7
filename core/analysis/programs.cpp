/*
 * Returns an empty optional for any problem, reading neither argument.
 */
#include "core/analysis/programs.hpp"

namespace kin::analysis {

std::optional<ProgramsResult> programs_result(const Problem&, const std::vector<double>&) {
  return std::nullopt;
}

}  // namespace kin::analysis
