#pragma once
// The objective of a problem as a least-squares function of the free log-parameters, in
// the form the Levenberg-Marquardt solver takes: residuals and their Jacobian.
//
// With bisquare weighting the programs minimise sum w_i r_i^2 with w_i = (1 - u_i^2)^2,
// u_i = r_i/BSCALE and BSCALE = 6 mean |r| of the same call (weight 0 beyond |u| = 1), so
// the residuals here are e_i = r_i (1 - u_i^2) and the Jacobian carries the dependence of
// BSCALE on every residual. Each curve has its own BSCALE, as each would in a program run.

#include <Eigen/Core>
#include <string>
#include <vector>

#include "kinetics/analysis/analysis.hpp"
#include "kinetics/analysis/rate_laws.hpp"

namespace kin::analysis {

// Where each model parameter of each curve lives: a free log-parameter or a fixed value.
struct ParameterSlots {
  const ModelInfo* model = nullptr;
  int np = 0;
  int ncurves = 0;
  std::vector<int> slot;      // [j * ncurves + k]: index in theta, or -1 when fixed
  std::vector<double> value;  // [j * ncurves + k]: the value of a fixed parameter
  int nfree = 0;
  std::vector<int> free_param;  // per free slot: its model parameter
  std::vector<int> free_curve;  // per free slot: its curve, or -1 when shared
  std::vector<std::string> names;  // per free slot: "KS", or "KS[label]"
};

// Shared parameters take one slot, the others one per curve; fixed ones none, at their
// held values.
ParameterSlots make_slots(const Problem& problem);

// Log-parameters are held where exp stays finite and positive: beyond this a parameter is
// evaluated at the limit itself.
inline constexpr double THETA_LIMIT = 600;

// The natural parameters of curve k from theta (and the fixed values).
void curve_parameters(const ParameterSlots& slots, const double* theta, int k, double* p);

class LeastSquares {
 public:
  using Scalar = double;
  enum { NUM_RESIDUALS = Eigen::Dynamic, NUM_PARAMETERS = Eigen::Dynamic };

  LeastSquares(const Problem& problem, const ParameterSlots& slots);
  // Weighted least squares with each observation's weight held (sqrt(w) r, no bisquare
  // reweighting): the problem whose intervals a bisquare fit reports, at its optimum's
  // weights.
  LeastSquares(const Problem& problem, const ParameterSlots& slots, std::vector<double> held_weights);
  int NumResiduals() const { return n_; }
  int NumParameters() const { return slots_.nfree; }
  // e and, when jacobian is given, de/dtheta column-major (n x nfree).
  bool operator()(const double* theta, double* residuals, double* jacobian) const;
  // The objective itself: the sum of squares of the residuals.
  double value(const double* theta) const;
  const ParameterSlots& slots() const { return slots_; }
  // Each free rate slot (Umax or VM) not held set to the rate that best
  // fits the integrated law at the other parameters of theta (rate_fit over the curves
  // that use it); left where it is where no measurement allows the fit.
  void match_rates(double* theta, const std::vector<char>& held) const;
  // The bisquare weights (1 - u^2)^2 of every observation at theta, each curve with its own
  // BSCALE; empty where the residuals are not finite.
  std::vector<double> bisquare_weights(const double* theta) const;
  int curve_begin(int k) const { return begin_[k]; }

 private:
  void weight_curve(int k, double* e, double* jacobian) const;

  const Problem& problem_;
  const ParameterSlots& slots_;
  const ModelInfo* model_;
  int n_ = 0;
  std::vector<int> begin_;
  mutable std::vector<double> S_, dS_, sign_;
  // The roots of the last evaluation per observation (with the growth laws' anchors, see
  // Warm), and per curve whether they are set: the starts of the next evaluation's searches.
  mutable std::vector<double> warm_y_, warm_S_, warm_bm_, warm_log_bm_;
  mutable std::vector<char> warm_valid_;
  std::vector<double> weights_;       // the held weights; empty: none held
  std::vector<double> root_weights_;  // and their square roots
};

// The sum of squares of the given residuals.
double sum_of_squares(const double* e, int n);

}  // namespace kin::analysis
