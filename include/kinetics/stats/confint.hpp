#pragma once
// CONFINT: 95% confidence intervals of the estimated parameters from the critical
// residual sum of squares of the F test, each parameter moved alone from its best-fit
// value up and down until the objective crosses the critical value.

#include <functional>

#include "kinetics/objective/objective.hpp"
#include "kinetics/stats/festim.hpp"

namespace kin {

// The searches end by their own tests: the crossing of the critical RSS, the stall test of
// the upward search and the floor at zero of the downward one. Along some objectives RSS
// keeps falling by a little more than the stall threshold per step, and the upward search
// would then practically run for ever; this guard ends one search after so many objective
// evaluations and reports that bound as NO CONVERGENCE. Crossings have been met up to about
// 304,000 times a best-fit value (three million coarse steps), and all of them must give
// their numbers: ten million evaluations cut none of those. One at a time they take six to
// eight minutes at 100 observations, about one at 15; a search past its first thousand
// steps evaluates ahead on the machine's threads (ConfintOptions::lanes), and ten million
// then take under a minute at 100 observations on 15 threads (52 s measured on a loaded
// machine), about four minutes on two.
inline constexpr long SEARCH_GUARD = 10'000'000;

class ObjectiveLanes;

struct ConfintOptions {
  long guard = SEARCH_GUARD;  // objective evaluations allowed to one of the four searches
  // Copies of the objective on threads of their own: a long search evaluates its next
  // trials side by side on them, with the same results. Null: every search sequential.
  ObjectiveLanes* lanes = nullptr;
};

class OutUnit;

// The fit whose intervals are searched: its best vertex, which parameters were held
// fixed, the number of observations and the debug switch.
struct IntervalFit {
  int NP = 0;
  Vector X{};
  std::array<bool, MAXPAR> fixed{};
  int NOBS = 0;
  int IDEBUG = 0;
};

// Writes the section to `report`; the trace lines go to `screen` with debug output on.
// Ends at the first evaluation of `f` that gives no value and returns its status.
ObjectiveStatus CONFINT(const IntervalFit& fit, const std::function<Evaluation(Vector&)>& f, FestimState& festim,
                        OutUnit& report, OutUnit& screen, const ConfintOptions& options = {});

}  // namespace kin
