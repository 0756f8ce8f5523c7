#pragma once
// The programs' own result: their simplex with their start values, tolerance, evaluation
// limit and weighting, run without a console.

#include <optional>
#include <vector>

#include "core/analysis/analysis.hpp"

namespace kin::analysis {

// None when the programs' search cannot be run on this problem (a joint fit, more
// observations than their table holds, no start values).
std::optional<ProgramsResult> programs_result(const Problem& problem, const std::vector<double>& start);

}  // namespace kin::analysis
