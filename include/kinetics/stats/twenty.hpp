#pragma once
// TWENTY: the fitted curve at 20 evenly spaced times inside the observed range, appended
// to the report, from a table of the curve's times and starting concentrations (NOBS = 20)
// evaluated once more by the objective.

#include "kinetics/objective/objective.hpp"

namespace kin {

class OutUnit;

// `data` holds the observations with times in hours, and TWENTY turns its own copy of them
// into the curve's table, evaluated with the caller's working storage `work`. The report
// shows times divided by TFAC. A non-positive concentration in row 1 or 2, which has no two rows before it to
// extrapolate from, takes the floor value 1.0E-10 as its starting value. Without
// observations there is no time range and no curve is written. Returns the status of the
// curve's evaluation; nothing is written when it gives no value.
ObjectiveStatus TWENTY(const ModelOps& model, FitData data, FitWork& work, Vector X, double TFAC, RootTrace* trace,
                       OutUnit& report);

}  // namespace kin
