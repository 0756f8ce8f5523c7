#pragma once
// CONFINT: 95% confidence intervals of the estimated parameters from the critical
// residual sum of squares of the F test, each parameter moved alone from its best-fit
// value up and down until the objective crosses the critical value.

#include "core/fit/run_state.hpp"

namespace kin {

// Budgets that make every search end: the upward coarse search of a parameter stops after
// this many steps (1000 times its best-fit value) as a failed upper search, and each fine
// search after FINE_BUDGET steps.
inline constexpr int COARSE_BUDGET = 10000;
inline constexpr int FINE_BUDGET = 1000;

// Writes the section to `report`; the trace lines go to the screen with debug output on.
// Uses run.XR and run.XC as the work vectors XU and XL.
void CONFINT(RunState& run, OutUnit& report, Console& con);

}  // namespace kin
