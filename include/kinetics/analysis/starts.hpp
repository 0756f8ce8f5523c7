#pragma once
// Start values derived from the data themselves: the initial slope, the half-life and the
// final level of a curve give rates and constants of the right order for each law, spread
// over the range where the curve's shape could put them.

#include <vector>

#include "kinetics/analysis/analysis.hpp"

namespace kin::analysis {

// What a curve shows without a model.
struct CurveShape {
  double s0 = 0;
  double v0 = 0;         // initial rate of disappearance, concentration per hour
  double half_life = 0;  // time to S0/2 (0 when the curve does not reach it)
  double final_level = 1;  // last concentration over S0
};

CurveShape curve_shape(const Curve& curve);

// Parameter vectors in the programs' order, every entry positive and finite.
std::vector<std::vector<double>> data_starts(const ModelInfo& model, const Curve& curve);

}  // namespace kin::analysis
