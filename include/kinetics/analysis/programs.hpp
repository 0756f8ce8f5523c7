#pragma once
// The programs' own result: their simplex with their start values, tolerance, evaluation
// limit and weighting, run without a console.

#include <memory>
#include <optional>
#include <vector>

#include "kinetics/analysis/analysis.hpp"
#include "kinetics/objective/state.hpp"

namespace kin::analysis {

// A curve in the programs' tables (at most MAXOBS observations), with their weighting.
// On the heap: the tables are too large for the stack of a worker thread.
std::unique_ptr<FitData> programs_data(const Curve& curve, Weighting weighting);

// None when the programs' search cannot be run on this problem (a law no program fits,
// a joint fit, more observations than their table holds, no start values).
std::optional<ProgramsResult> programs_result(const Problem& problem, const std::vector<double>& start);

}  // namespace kin::analysis
