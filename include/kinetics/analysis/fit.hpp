#pragma once
// The least-squares optimum from several starts: each start's objective is evaluated, the
// most promising few are refined by Levenberg-Marquardt, the best result is kept.

#include <Eigen/Core>
#include <vector>

#include "kinetics/analysis/minimise.hpp"
#include "kinetics/analysis/objective.hpp"

namespace kin::analysis {

struct Optimum {
  Eigen::VectorXd theta;
  Minimum min;
  int others = 0;  // the steps of the other raced starts
};

// Log-parameters of the layout's free slots from natural values per curve (programs'
// order); per_curve[k] gives curve k's values.
Eigen::VectorXd to_theta(const Layout& layout, const std::vector<std::vector<double>>& per_curve);

// Refines the `refine` starts of lowest objective and keeps the best optimum.
Optimum best_fit(const Objective& f, const std::vector<Eigen::VectorXd>& starts, int refine);

// The starts of a problem: the given vectors (programs' order, used for every curve) and
// those derived from each curve's data.
std::vector<Eigen::VectorXd> problem_starts(const Problem& problem, const Layout& layout,
                                            const std::vector<std::vector<double>>& given);

}  // namespace kin::analysis
