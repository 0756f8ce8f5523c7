#pragma once
// Standard errors and correlations from the Jacobian at the optimum, rank-revealing: the
// singular value decomposition separates the directions the data fix from those they do
// not, and a parameter with a share in an unfixed direction has no standard error.

#include <Eigen/Core>
#include <optional>
#include <vector>

namespace kin::analysis {

struct Spread {
  std::vector<std::optional<double>> se;  // of the log-parameters
  std::vector<std::vector<std::optional<double>>> correlation;
  Eigen::MatrixXd covariance;  // of the log-parameters, on the fixed directions only
  Eigen::VectorXd singular_values;
  Eigen::MatrixXd directions;  // right singular vectors, one a column
};

// J: residuals x free log-parameters; s2 the residual variance RSS/(n - p).
Spread spread(const Eigen::MatrixXd& J, double s2);

// Relative singular value below which a direction counts as not fixed by the data.
inline constexpr double RANK_TOLERANCE = 1e-8;

// Whether moving along g (a gradient in the free log-parameters) moves along a direction
// the data do not fix, as a parameter without a standard error does: a share of g's
// squared length beyond 1E-6 outside the fixed directions.
bool touches_null(const Spread& s, const Eigen::VectorXd& g);

}  // namespace kin::analysis
