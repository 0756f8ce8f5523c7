#pragma once
// A long curve's stand-in for the searches that only need to get near the optimum: its
// observations averaged in bins of consecutive times, each bin weighted by the number of
// observations it holds. Over a bin S(t) is nearly linear, so the binned sum of squares is
// the full one less the scatter inside the bins (the same at every parameter value) to
// within the curve's curvature over a bin: it ranks starts and restarts as the full curve
// would, and its optimum lies next to the full curve's, at a small part of the cost.

#include <optional>
#include <vector>

#include "kinetics/analysis/analysis.hpp"

namespace kin::analysis {

// Bins a long curve is averaged into, at least: its observations in bins of
// ceil(n / COARSE_BINS), where it has at least COARSE_MIN_POINTS.
inline constexpr int COARSE_BINS = 128;
inline constexpr int COARSE_MIN_POINTS = 4 * COARSE_BINS;

struct CoarseProblem {
  Problem problem;              // the problem with each long curve binned
  std::vector<double> weights;  // per observation of problem: how many it stands for
};

// None where no curve is long enough or weighted fits are asked (a bisquare fit's weights
// belong to single observations); a curve whose times are not in order is kept whole.
std::optional<CoarseProblem> coarse_problem(const Problem& problem);

}  // namespace kin::analysis
