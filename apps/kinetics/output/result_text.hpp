#pragma once
// The text report of a fit: the programs' result beside the optimum, the parameters with
// their standard errors and profile intervals, the correlations, the combinations the
// data determine and, last, what it all means in words a scientist acts on.

#include <string>
#include <vector>

#include "commands/fit_args.hpp"
#include "kinetics/analysis.hpp"

namespace kin::cli {

std::string text_report(const analysis::Result& result, const Assembly& assembly);

// The verdict in sentences: what is not determined, what is instead, and what to measure.
std::vector<std::string> advice(const analysis::Result& result, const analysis::ModelInfo& model,
                                double level);

// The combinations the data do determine: those with a closed interval, and not a single
// parameter that the table calls one-sided or open. Nothing else is listed as determined.
std::vector<const analysis::Combination*> determined_combinations(const analysis::Result& result);

// What the data fix, for a sentence that says "only ...": the determined parameters, then
// the determined combinations that are not one of them.
struct FixedByData {
  std::string expression, unit, name;  // name: the combination's, as "initial rate"
  double value = 0;
};
std::vector<FixedByData> fixed_by_data(const analysis::Result& result);

}  // namespace kin::cli
