#pragma once
// The units a result is shown in. The analysis works in the programs' units (mg/L, times
// in hours); the data may be in umol/L and minutes. The rate laws are homogeneous in the
// concentration, so its unit is only a label, while a rate's value changes with the time
// unit it is given per.

#include <optional>
#include <string>

#include "input/input.hpp"
#include "kinetics/analysis/analysis.hpp"

namespace kin::cli {

struct DataUnits {
  std::string conc = "mg/L";  // the programs' unit where the data name none
  TimeUnit time = TimeUnit::h;  // rates are per this unit, time axes in it
};

// The exponents of a unit as the analysis writes it ("mg/L/h", "(mg/L)^2", "1/h", "mg/L h",
// "1", and the yield ratio "mg/mg"); none for any other text.
struct Dimension {
  int conc = 0, time = 0;
  bool ratio = false;  // mass over mass: YLD, BRELKAN's KC
};
std::optional<Dimension> dimension_of(const std::string& programs_unit);

// The unit in the data's units: "umol/L/min", "(umol/L)^2", "1/min"; an unknown text as it is.
std::string unit_in(const std::string& programs_unit, const DataUnits& units);
// What a value in the programs' unit is multiplied by to be in the data's units.
double factor_in(const std::string& programs_unit, const DataUnits& units);

// The result with every value, interval and unit in the data's units (correlations,
// RSS and verdicts do not depend on them).
analysis::Result result_in(analysis::Result result, const analysis::ModelInfo& model, const DataUnits& units);

// A time of the analysis (hours) in the data's time unit.
double time_in(double hours, const DataUnits& units);

}  // namespace kin::cli
