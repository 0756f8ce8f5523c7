#pragma once
// The fit layer: the simplex search as a library routine and the programs' fit of a data set.

#include "core/fit/fit.hpp"
#include "core/fit/simplex.hpp"
