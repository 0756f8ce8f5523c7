#pragma once
// CONFINT: 95% confidence intervals of the estimated parameters from the critical
// residual sum of squares of the F test, each parameter moved alone from its best-fit
// value up and down until the objective crosses the critical value.

#include "core/fit/run_state.hpp"

namespace kin {

// The searches end by their own tests: the crossing of the critical RSS, the stall test of
// the upward search and the floor at zero of the downward one. Along some objectives RSS
// keeps falling by a little more than the stall threshold per step, and the upward search
// would then practically run for ever; this guard ends one search after so many objective
// evaluations and reports that bound as NO CONVERGENCE. Crossings have been met up to about
// 304,000 times a best-fit value (three million coarse steps), and all of them must give
// their numbers: ten million evaluations cut none of those.
inline constexpr long SEARCH_GUARD = 10'000'000;

struct ConfintOptions {
  long guard = SEARCH_GUARD;  // objective evaluations allowed to one of the four searches
};

// Writes the section to `report`; the trace lines go to the screen with debug output on.
// Uses run.XR and run.XC as the work vectors XU and XL.
void CONFINT(RunState& run, OutUnit& report, Console& con, const ConfintOptions& options = {});

}  // namespace kin
