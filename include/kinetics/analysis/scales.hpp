#pragma once
// The spans the data measure, as they are: the scales that the parameters' ranges
// (ranges.hpp) and the run-off limits (limits.hpp) are judged against, each applying its
// own floors and defaults.

#include <cmath>

#include "kinetics/analysis/analysis.hpp"

namespace kin::analysis {

struct DataScales {
  double c_low = INFINITY;  // the smallest positive concentration, S0 included
  double s0_high = 0;       // the largest S0
  double c_high = 0;        // the largest concentration, S0 or observed
  double second_low = INFINITY, second_high = 0;  // X0 or CI over the curves that have one
  double t_low = INFINITY, t_high = 0;            // the first and the last positive time
};

DataScales data_scales(const Problem& problem);

}  // namespace kin::analysis
