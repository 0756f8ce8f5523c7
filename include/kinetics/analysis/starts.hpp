#pragma once
// Start values derived from the data themselves: the initial slope, the half-life and the
// final level of a curve give rates and constants of the right order for each law, spread
// over the range where the curve's shape could put them.

#include <Eigen/Core>
#include <vector>

#include "kinetics/analysis/analysis.hpp"
#include "kinetics/analysis/least_squares.hpp"

namespace kin::analysis {

// What a curve shows without a model.
struct CurveShape {
  double s0 = 0;
  double v0 = 0;         // initial rate of disappearance, concentration per hour
  double half_life = 0;  // time to S0/2 (0 when the curve does not reach it)
  double final_level = 1;  // last concentration over S0
};

CurveShape curve_shape(const Curve& curve);

// Parameter vectors in the programs' order, every entry positive and finite: the law's
// start rule for each saturation constant the shape suggests.
std::vector<std::vector<double>> data_starts(const ModelInfo& model, const Curve& curve);

// Log-parameters of the free slots from natural values per curve (programs'
// order); per_curve[k] gives curve k's values.
Eigen::VectorXd to_theta(const ParameterSlots& slots, const std::vector<std::vector<double>>& per_curve);

// The starts of a problem: the given vectors (programs' order, used for every curve) and
// those derived from each curve's data.
std::vector<Eigen::VectorXd> problem_starts(const Problem& problem, const ParameterSlots& slots,
                                            const std::vector<std::vector<double>>& given);

// Whether the problem is curves of an inhibition law (querval, fadriel) at two or more
// inhibitor concentrations sharing a free inhibition constant: then its objective has
// valleys apart (the constant on the concentrations' scale, or run off to no inhibition),
// and problem_starts() gives more starts for the constant.
bool several_inhibitor_concentrations(const Problem& problem, const ParameterSlots& slots);

// The laws' start rules (StartRule): for one saturation constant K, start vectors from the
// shape (v0 positive) and the curve's X0 or CI.
void varso_starts(const CurveShape& shape, double second, double K, std::vector<std::vector<double>>& out);
void brelkan_starts(const CurveShape& shape, double second, double K, std::vector<std::vector<double>>& out);
void querval_starts(const CurveShape& shape, double second, double K, std::vector<std::vector<double>>& out);
void fadriel_starts(const CurveShape& shape, double second, double K, std::vector<std::vector<double>>& out);
void pivraxen_starts(const CurveShape& shape, double second, double K, std::vector<std::vector<double>>& out);
void solkar_starts(const CurveShape& shape, double second, double K, std::vector<std::vector<double>>& out);

}  // namespace kin::analysis
