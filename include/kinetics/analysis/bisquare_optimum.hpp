#pragma once
// The optimum of a bisquare fit. Its objective, sum w r^2 with w = (1 - u^2)^2 and
// u = r/(6 mean|r|) per curve (w = 0 beyond |u| = 1), has a kink wherever an observation
// crosses |u| = 1 and a local minimum for each choice of the observations it rejects:
// Levenberg-Marquardt from a few starts stops at one of them, or on a kink. So the search
// also starts from the unweighted optimum and its reweighted fixed point, refines every
// start, and polishes the best by Nelder-Mead in log-parameters and Levenberg-Marquardt
// again, for as long as that gains.

#include <Eigen/Core>
#include <vector>

#include "kinetics/analysis/least_squares.hpp"
#include "kinetics/analysis/race.hpp"

namespace kin::analysis {

// f: the bisquare objective of problem; best: the optimum found from starts.
Optimum bisquare_optimum(const Problem& problem, const ParameterSlots& slots, const LeastSquares& f,
                         const std::vector<Eigen::VectorXd>& starts, Optimum best);

}  // namespace kin::analysis
