#pragma once
// The simplex search: reflection, expansion and contraction with fixed coefficients, a
// relative convergence test on the spread of the simplex, the evaluation limit, and a
// dialogue in which the user rescales the simplex when a contraction fails.

#include "core/fit/run_state.hpp"

namespace kin {

enum class SearchEnd {
  Converged,      // the error criterion is satisfied
  StoppedByUser,  // a scale of 0 at the scale prompt
};

// Runs the search on the run state from the initial guesses in X. On return P[LO] is the
// best vertex and E[LO] its value. The evaluation limit ends the run (status 1).
SearchEnd simplex(RunState& run, Console& con);

// The relative spread in percent shown on the tolerance line, and the relative test.
// With E(LO) = 0 the spread is 0 when E(HI) is 0 too and unbounded otherwise; it is
// unbounded too when the values are infinite.
double relative_spread(double elo, double ehi);

}  // namespace kin
