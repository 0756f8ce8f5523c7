#pragma once
// The result report: title, settings, optimized parameters, residual sum of squares,
// VARSO's kinetic-regime note, the confidence intervals, the residual table and, for
// short data sets, the fitted curve.

#include <string>

#include "console/console.hpp"
#include "console/run_state.hpp"
#include "kinetics/records/units.hpp"

namespace kin {

// The limiting regimes of VARSO's model, with the kinetics each may be modelled by.
enum class Regime { ZeroOrder, FirstOrder, MichaelisSolkar, Logarithmic, Logistic, None };

// SIMKIN: which limiting regime the fitted VARSO parameters fall into. Returns it and
// sets RATE for the regimes that carry a value. With a zero YLD the biomass expressed as
// substrate is unbounded, with a zero KS the first-order and logistic rates are: the
// tests that need them are skipped and no note carries an infinite rate.
Regime SIMKIN(double S0, double X0, const Vector& X, double& RATE);

// The regime's note (nothing for Regime::None).
void write_regime_note(OutUnit& report, Regime KIND, double RATE);

// The time-unit label of the residual table; a letter none of the eight reads HOURS,
// since the fit then used the times unconverted, as hours.
const char* time_label(char TUNIT);

class RunObjective;

// Writes the whole report and commits the report file; the run is read, not changed. The
// report's evaluations go on with the search's objective, on its working storage (the
// traces show the FY2 the search left).
void write_report(const RunState& run, RunObjective& objective, Console& con);

}  // namespace kin
