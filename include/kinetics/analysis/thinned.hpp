#pragma once
// Every few observations of a problem's curves. Its sum of squares is the problem's less
// the squares of the observations left out, so at any parameter values it bounds the
// problem's from below, at a small part of the cost: the profiles rank their restarts on
// the problem itself, and a restart the bound already puts above the best ones evaluated
// whole cannot rank among them and is not evaluated whole.

#include <memory>
#include <vector>

#include "kinetics/analysis/analysis.hpp"
#include "kinetics/analysis/least_squares.hpp"

namespace kin::analysis {

// One observation in THIN_STRIDE kept, where every curve keeps at least two.
inline constexpr int THIN_STRIDE = 4;

class ThinnedObjective {
 public:
  // weights: the problem's held weights, one per observation (empty: none held).
  ThinnedObjective(const Problem& problem, const std::vector<double>& weights);
  ThinnedObjective(const ThinnedObjective&) = delete;
  ThinnedObjective& operator=(const ThinnedObjective&) = delete;
  const LeastSquares& objective() const { return f_; }

 private:
  Problem problem_;
  std::vector<double> weights_;
  ParameterSlots slots_;
  LeastSquares f_;
};

// None where a curve is too short to thin, or where the objective is reweighted at every
// evaluation (a bisquare fit without its weights held), so that a part is no bound.
std::unique_ptr<ThinnedObjective> thinned_objective(const Problem& problem, const std::vector<double>& weights);

}  // namespace kin::analysis
