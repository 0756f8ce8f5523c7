/*
 * Pools the readings of all curves into one set of running lows and highs.
 */
#include "kinetics/analysis/scales.hpp"

#include <algorithm>

namespace kin::analysis {

DataScales data_scales(const Problem& problem) {
  DataScales s;
  for (const Curve& c : problem.curves) {
    s.s0_high = std::max(s.s0_high, c.s0);
    s.c_high = std::max(s.c_high, c.s0);
    s.c_low = std::min(s.c_low, c.s0);
    for (double v : c.c) {
      // A reading of 0 or below cannot lower c_low: readings 0, 0.2 and 3 bring it to 0.2 at most.
      if (v > 0) s.c_low = std::min(s.c_low, v);
      s.c_high = std::max(s.c_high, v);
    }
    for (double t : c.t)
      if (t > 0) {
        s.t_low = std::min(s.t_low, t);
        s.t_high = std::max(s.t_high, t);
      }
    if (c.second > 0) {
      s.second_low = std::min(s.second_low, c.second);
      s.second_high = std::max(s.second_high, c.second);
    }
  }
  return s;
}

}  // namespace kin::analysis
