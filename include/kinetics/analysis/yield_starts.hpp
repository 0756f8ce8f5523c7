#pragma once
// Start values for the growth laws from the integrated rate equation read backwards: for
// a given yield each observation fixes the biomass, and the equation
//   ln(XB/X0) + q g = Umax t   (VARSO: g = ln(XB/X0) + ln(S0/S), q = KS YLD/(X0 + YLD S0);
//                               BRELKAN: g = ln(S0/S), q = KC YLD)
// is linear in q and Umax. A weighted least-squares solve over the observations, for each
// yield of a grid spanning the possible growth, gives the saturation constant and the
// rate that go with it: starts in every valley of the objective the yield can open.

#include <vector>

#include "kinetics/analysis/analysis.hpp"

namespace kin::analysis {

// Parameter vectors (KS or KC, YLD, Umax), each entry positive and finite; brelkan picks
// BRELKAN's form of g. Empty where the curve has too few usable observations.
std::vector<std::vector<double>> yield_line_starts(const Curve& curve, bool brelkan);

}  // namespace kin::analysis
