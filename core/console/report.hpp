#pragma once
// The result report: title, settings, optimized parameters, residual sum of squares,
// VARSO's kinetic-regime note, the confidence intervals, the residual table and, for
// short data sets, the fitted curve.

#include <string>

#include "core/console/console.hpp"
#include "core/console/run_state.hpp"
#include "core/records/units.hpp"

namespace kin {

// SIMKIN: which limiting regime the fitted VARSO parameters fall into. Returns KIND and
// sets RATE for the kinds that carry a value. With a zero YLD the biomass expressed as
// substrate is unbounded, with a zero KS the first-order and logistic rates are: the
// tests that need them are skipped and no note carries an infinite rate.
int SIMKIN(double S0, double X0, const Vector& X, double& RATE);

// The regime note for KIND 0 to 4 (nothing for 9).
void write_regime_note(OutUnit& report, int KIND, double RATE);

// The time-unit label of the residual table; a letter none of the eight reads HOURS,
// since the fit then used the times unconverted, as hours.
const char* time_label(char TUNIT);

// Writes the whole report and commits the report file; the run is read, not changed.
void write_report(const RunState& run, Console& con);

}  // namespace kin
