#pragma once
// The fit layer: the simplex search as a library routine and the programs' fit of a data set.

#include "kinetics/fit/fit.hpp"
#include "kinetics/fit/simplex.hpp"
