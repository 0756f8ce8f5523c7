#pragma once
// The range of each parameter that the data allow, judged from the data's own scales
// (the concentrations, the inhibitor concentrations, the biomass and the times), never
// from an estimate: beyond it a concentration constant lies far beyond every
// concentration measured (or far below), a rate would use the substrate up long before
// the first observation (or hardly at all over the run). A profile that stays under its
// threshold out to such a limit is open there; points spread over the range restart the
// profile's solves.

#include <Eigen/Core>
#include <vector>

#include "kinetics/analysis/least_squares.hpp"

namespace kin::analysis {

struct Range {
  double lower = 0, upper = 0;  // log-parameters
};

// Per free slot of the layout; factor: how far beyond the data's scales (open_factor).
std::vector<Range> parameter_ranges(const Problem& problem, const ParameterSlots& slots, double factor);

// The range of c . theta that the ranges allow (each entry at the end its sign takes).
Range product_range(const Eigen::VectorXd& c, const std::vector<Range>& ranges);

// Log-parameter points on a coarse grid over the ranges of the model's parameters (all
// but a rate that the profile fits to the data at each point: rate_fits), the same value
// for each curve's copy of a parameter; `per_axis` values an axis, the other entries from
// centre.
std::vector<Eigen::VectorXd> range_grid(const ParameterSlots& slots, const std::vector<Range>& ranges,
                                        const Eigen::VectorXd& centre, int per_axis);

// The axes range_grid spreads over.
int grid_axes(const ParameterSlots& slots);

}  // namespace kin::analysis
