#pragma once
// TWENTY: the fitted curve at 20 evenly spaced times inside the observed range, appended
// to the report. It reuses the observation table for one more objective evaluation and
// leaves NOBS = 20 and the generated rows behind (the run ends right after it).

#include "core/fit/run_state.hpp"

namespace kin {

// A non-positive concentration in row 1 or 2, which has no two rows before it to
// extrapolate from, takes the floor value 1.0E-10 as its starting value. Without
// observations there is no time range and no curve is written.
void TWENTY(RunState& run, OutUnit& report, Console& con);

}  // namespace kin
