#pragma once
// The least-squares optimum from several starts: each start's objective is evaluated (or
// bounded), the most promising few race a few steps each, and the leader goes on to the end.

#include <Eigen/Core>
#include <vector>

#include "kinetics/analysis/analysis.hpp"
#include "kinetics/analysis/minimiser.hpp"
#include "kinetics/analysis/least_squares.hpp"
#include "kinetics/analysis/ranges.hpp"

namespace kin::analysis {

struct Optimum {
  Eigen::VectorXd theta;
  MinimiserSummary summary;  // of the leader's solve, its race steps included
  int others = 0;            // the trial steps of the other raced starts
  // At theta, from the solve that ended there: what the intervals start from, without
  // evaluating the curves once more. Empty where not kept.
  Eigen::VectorXd residuals;
  Eigen::MatrixXd jacobian;
};

// The programs' terms for a solve's end: every stop but the limit and a start that cannot
// be evaluated is where the solver converged.
Termination termination_of(StopReason stop);

// Races the `refine` starts of lowest objective and keeps the leader's optimum. With a
// bound (an objective never above f's, cheaper: thinned.hpp), a start it already puts
// above the `refine` lowest found is not evaluated whole. With every_valley (the data's
// ranges of the parameters), each raced start that aims elsewhere than the leader's
// optimum is solved on too, until it stops or aims at a point another's solve stood at on
// its way to an end it reached (the same valley, found again; within the ranges, beyond
// which a parameter has run off), and the lowest optimum kept.
Optimum best_fit(const LeastSquares& f, const std::vector<Eigen::VectorXd>& starts, int refine,
                 const LeastSquares* bound = nullptr, const std::vector<Range>* every_valley = nullptr);

// The optimum of f from best_fit's on a stand-in of f's problem (coarse.hpp): solved on f
// from there to the end. The summary is this last solve's; the stand-in's steps are
// counted with the others.
Optimum finished(const LeastSquares& f, const Optimum& near);

}  // namespace kin::analysis
