#pragma once
// How far the root search of one observation goes.

#include "kinetics/objective/constants.hpp"

namespace kin {

// The bisection ends when the half-width of the bracket falls below `tolerance`, and
// gives up as not converged after `bisection_budget` halvings.
struct RootSearchOptions {
  double tolerance = DS_TOL;
  int bisection_budget = MAX_BISECT;
};

}  // namespace kin
