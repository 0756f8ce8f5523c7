#pragma once
// What the residuals say of the law: the runs of their signs and their lag-1
// autocorrelation per curve (a law that misses a trend leaves long stretches of one sign),
// and the lack-of-fit F test where replicate curves give a pure error.

#include <Eigen/Core>
#include <optional>
#include <span>

#include "kinetics/analysis/analysis.hpp"
#include "kinetics/analysis/least_squares.hpp"

namespace kin::analysis {

struct RunsTest {
  int runs = 0, positive = 0, negative = 0;
  std::optional<double> p_value;  // P(R <= runs) given the counts of each sign; none without both signs
};

// The Wald-Wolfowitz runs test of the signs of the residuals, in their order (zeros left
// out), with the exact distribution of the number of runs.
RunsTest runs_test(std::span<const double> residuals);

// sum (e_i - m)(e_i+1 - m) / sum (e_i - m)^2, m the mean; none for fewer than 3 values or
// no spread.
std::optional<double> lag1_autocorrelation(std::span<const double> residuals);

// The test from the replicates of a fit of RSS rss with p free parameters; none without
// replicates (or without degrees of freedom for lack of fit).
std::optional<LackOfFit> lack_of_fit(const Problem& problem, double rss, int p);

// Each curve's runs and autocorrelation at theta into r.curves, and the lack-of-fit test
// of an unweighted fit into r.
void residual_diagnostics(const Problem& problem, const ParameterSlots& slots, const Eigen::VectorXd& theta,
                          Result& r);

}  // namespace kin::analysis
