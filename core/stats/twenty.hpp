#pragma once
// TWENTY: the fitted curve at 20 evenly spaced times inside the observed range, appended
// to the report. It fills the given observation table with the curve's times and
// starting concentrations (NOBS = 20) for one more objective evaluation.

#include "core/model/objective.hpp"

namespace kin {

class OutUnit;

// `fit` holds the observations with times in hours; the report shows times divided by
// TFAC. A non-positive concentration in row 1 or 2, which has no two rows before it to
// extrapolate from, takes the floor value 1.0E-10 as its starting value. Without
// observations there is no time range and no curve is written. Returns the status of the
// curve's evaluation; nothing is written when it gives no value.
ObjectiveStatus TWENTY(const ModelOps& model, FitState& fit, Vector X, double TFAC, RootTrace* trace,
                       OutUnit& report);

}  // namespace kin
