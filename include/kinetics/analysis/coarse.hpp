#pragma once
// A long curve's stand-in for the searches that only need to get near the optimum: its
// observations taken in bins of consecutive times, each bin replaced by three weighted
// nodes carrying the bin's least-squares quadratic (coarse.cpp). The stand-in's sum of
// squares is the whole curve's less the scatter inside the bins (the same at every
// parameter value) to within S's third derivative over a bin: it ranks starts and restarts
// as the whole curve would, and its optimum lies next to the whole curve's (about 1E-7 in
// the log-parameters on 2000 points, where bin means were 3E-4 off), at a small part of
// the cost.

#include <optional>
#include <vector>

#include "kinetics/analysis/analysis.hpp"

namespace kin::analysis {

// Bins a long curve is taken in, at least (three nodes each): its observations in bins of
// ceil(n / COARSE_BINS), where it has at least COARSE_MIN_POINTS.
inline constexpr int COARSE_BINS = 43;
inline constexpr int COARSE_MIN_POINTS = 512;

struct CoarseProblem {
  Problem problem;              // the problem with each long curve binned
  std::vector<double> weights;  // per observation of problem: how many it stands for
};

// None where no curve is long enough or weighted fits are asked (a bisquare fit's weights
// belong to single observations); a curve whose times are not in order is kept whole.
std::optional<CoarseProblem> coarse_problem(const Problem& problem);

}  // namespace kin::analysis
