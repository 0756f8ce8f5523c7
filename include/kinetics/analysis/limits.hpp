#pragma once
// Estimates that ran off to a limit of their law: a constant far beyond every
// concentration in the data, a rate beyond what the first observation allows, or the same
// far below, where the objective no longer feels the parameter alone. Such an estimate is
// no result: the law has become its limiting form, and only what that form keeps is fixed.

#include <Eigen/Core>
#include <string>
#include <vector>

#include "kinetics/analysis/analysis.hpp"
#include "kinetics/analysis/least_squares.hpp"
#include "kinetics/analysis/spread.hpp"

namespace kin::analysis {

// How far beyond the data's scale an estimate must lie to count as run off.
inline constexpr double LIMIT_FACTOR = 1e4;
// And how weakly the data must hold it: its share in a direction whose singular value is
// this small beside the largest.
inline constexpr double LIMIT_FLATNESS = 1e-4;

// Per free slot of the layout: whether its estimate (theta, log-parameters) ran off.
std::vector<Limit> run_off(const Problem& problem, const ParameterSlots& layout, const Eigen::VectorXd& theta,
                           const Spread& spread);

// The log-parameters moved along the directions the data hardly fix until each run-off
// estimate is back at the edge (LIMIT_FACTOR beyond the data's scale): a point of the same
// valley, where the valley shows in the Jacobian. theta itself where nothing ran off.
Eigen::VectorXd pulled_back(const Problem& problem, const ParameterSlots& layout, const Eigen::VectorXd& theta,
                            const Spread& spread, const std::vector<Limit>& limits);

// The limiting behaviour in words, for parameter j of the model run off to `limit`, given
// the limits of the model's other parameters (programs' order): "the curve is first order".
std::string limiting_words(const ModelInfo& model, int j, Limit limit, const std::vector<Limit>& limits);

}  // namespace kin::analysis
