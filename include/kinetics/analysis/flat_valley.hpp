#pragma once
// Product inhibition fitted to curves of one S0 with its three constants free and shared:
// the curves are the two-parameter law's in Ke = KS (KP + S0)/(KP - KS) and
// Ue = Umax KP/(KP - KS), so the optimum lies on a valley of exactly equal objective, one
// point for every KP its branch allows (every KP > 0 where KP > KS; 0 < KP < -Ke - S0
// where KP < KS, Ke and Ue then negative). Along it KS = Ke KP/(KP + S0 + Ke) and
// Umax = Ue (KP + S0)/(KP + S0 + Ke).

#include <Eigen/Core>
#include <optional>
#include <vector>

#include "kinetics/analysis/least_squares.hpp"
#include "kinetics/analysis/profile.hpp"

namespace kin::analysis {

struct FlatValley {
  int ks = -1, umax = -1, kp = -1;  // the free slots
  double s0 = 0, ke = 0, ue = 0;
};

// The valley through the optimum (log-parameters), where the problem has one.
std::optional<FlatValley> flat_valley(const Problem& problem, const ParameterSlots& slots,
                                      const Eigen::VectorXd& optimum);

// Points of the valley (log-parameters) where KP > KS, KP from 1E-4 to 1E4 times Ke, for
// the profiles' restarts: a held combination meets the valley where a grid's restart
// seldom does. None on the other branch.
std::vector<Eigen::VectorXd> flat_valley_points(const FlatValley& valley);

// Whether the valley takes power product k (no inhibitor term) without bound, to 0 or to
// infinity, at either end: every value on the way has the optimum's objective, so both
// ends of k's interval cannot be closed.
bool runs_off_along(const FlatValley& valley, const Constraint& k);

}  // namespace kin::analysis
