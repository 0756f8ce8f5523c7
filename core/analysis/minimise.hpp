#pragma once
// Levenberg-Marquardt on a least-squares function of log-parameters: Ceres' TinySolver,
// whose storage is kept from one solve to the next (the profiles solve many small
// problems of one size).

#include <ceres/tiny_solver.h>

#include <Eigen/Core>
#include <cmath>

#include "core/analysis/analysis.hpp"

namespace kin::analysis {

struct Minimum {
  double value = INFINITY;  // the sum of squares at x
  Termination termination = Termination::failed;
  int iterations = 0;
};

template <class F>
class Minimiser {
 public:
  explicit Minimiser(int max_iterations = 200, double parameter_tolerance = 1e-12) {
    solver_.options.max_num_iterations = max_iterations;
    solver_.options.parameter_tolerance = parameter_tolerance;
    // Stops only on a small step (or a vanishing cost): the cost and gradient tests of
    // the solver are absolute and would stop early on large concentrations.
    solver_.options.gradient_tolerance = 0;
    solver_.options.function_tolerance = 0;
    solver_.options.cost_threshold = 1e-300;
  }

  // Minimises from x (in place); x is left unchanged when the start cannot be evaluated.
  Minimum run(const F& f, Eigen::VectorXd& x) {
    Minimum m;
    residuals_.resize(f.NumResiduals());
    if (!f(x.data(), residuals_.data(), nullptr)) return m;
    const auto& summary = solver_.Solve(f, &x);
    m.iterations = summary.iterations;
    if (!f(x.data(), residuals_.data(), nullptr)) return m;
    m.value = residuals_.squaredNorm();
    m.termination = summary.status == decltype(solver_)::HIT_MAX_ITERATIONS ? Termination::iteration_limit
                                                                           : Termination::converged;
    return m;
  }

 private:
  ceres::TinySolver<F> solver_;
  Eigen::VectorXd residuals_;
};

}  // namespace kin::analysis
