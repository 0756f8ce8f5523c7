#pragma once
// When a linearised standard error misleads. The covariance from the Jacobian at the
// optimum is a fair summary only where the objective is nearly quadratic over the
// interval: not where a parameter has a large share in a direction the data hardly fix
// (the SE then depends on where along the valley the optimum stopped), and not where the
// profile interval is far from symmetric about the estimate.

#include <Eigen/Core>
#include <string>
#include <vector>

#include "kinetics/analysis/analysis.hpp"
#include "kinetics/analysis/least_squares.hpp"
#include "kinetics/analysis/spread.hpp"

namespace kin::analysis {

// A direction of the log-parameters is ill-conditioned where its singular value is this
// small beside the largest; a parameter's SE is withheld where such directions carry
// more than SE_FLAT_SHARE of its linearised variance.
inline constexpr double SE_CONDITION = 1e-4;
inline constexpr double SE_FLAT_SHARE = 0.1;
// A profile interval one side of which is more than this many times the other.
inline constexpr double SE_ASYMMETRY = 2;

// Per free slot: why its SE would mislead ("" where it does not). At an optimum with
// estimates run off to a limit, the variances are taken again where the valley comes back
// to the edge of the data's scales, since at the limit itself the valley is invisible.
std::vector<std::string> misleading_se(const LeastSquares& f, const Problem& problem, const ParameterSlots& layout,
                                       const Eigen::VectorXd& theta, const Spread& spread,
                                       const std::vector<Limit>& limits, double s2);

// Whether a profile interval is far from symmetric about the estimate (an open end is).
bool asymmetric(double value, const Interval& profile);

}  // namespace kin::analysis
