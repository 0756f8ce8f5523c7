#pragma once
// FESTIM: the upper 5% point of the F distribution for NP numerator and NOBS-NP
// denominator degrees of freedom, from the stored table with linear interpolation
// between the rows for 30, 40 and 60.

#include "kinetics/objective/state.hpp"

namespace kin {
class OutUnit;
}

namespace kin {

// The interpolation weights; they keep their values from one call to the next.
struct FestimState {
  double FRAC1 = 0.0;  // weight of the upper row
  double FRAC2 = 0.0;  // weight of the lower row
};

// The table entry for denominator row 1..32 and numerator 1..10, widened to double.
double ftab(int row, int col);

// D = NOBS - NP below 1 has no critical value and gives 0; D above 60 takes the row for
// 60, a slightly larger (more cautious) value than the true one. NP is clamped to 1..10.
// With IDEBUG = 1 the interpolation report is written to `screen`.
double FESTIM(int NOBS, int NP, int IDEBUG, FestimState& st, OutUnit& screen);

}  // namespace kin
