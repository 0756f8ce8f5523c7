#pragma once
// FRONT: the settings dialogue. Loads the input data file into the run's settings, shows
// the settings screen until the user chooses 99, then saves the file and takes the fit's
// data from the settings, with the times in hours.

#include "console/console.hpp"
#include "console/variant.hpp"
#include "console/run_state.hpp"
#include "kinetics/datafile/fit_data.hpp"
#include "kinetics/records/format.hpp"

namespace kin {

void FRONT(RunState& run, Console& con);

// The value a settings screen or report record shows for a role (for Role::GUESS, the
// guess of `parameter` as the menu holds it).
Item role_item(const RunState& run, Role role, int parameter = 0);

}  // namespace kin
