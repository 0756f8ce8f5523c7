#pragma once
// FRONT: the settings dialogue. Loads the input data file, shows the settings screen
// until the user chooses 99, then saves the file, converts the times to hours and returns.

#include "core/console/console.hpp"
#include "core/console/variant.hpp"
#include "core/console/run_state.hpp"
#include "core/datafile/fit_data.hpp"
#include "core/records/format.hpp"

namespace kin {

void FRONT(RunState& run, Console& con);

// The value a settings screen or report record shows for a role (for Role::GUESS, the
// guess of `parameter` as the menu holds it).
Item role_item(const RunState& run, Role role, int parameter = 0);

}  // namespace kin
