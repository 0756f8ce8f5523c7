#pragma once
// The objective layer: the objective ERROR, its status, the root searches and their options.

#include "kinetics/objective/constants.hpp"
#include "kinetics/objective/objective.hpp"
#include "kinetics/objective/root_search.hpp"
#include "kinetics/objective/state.hpp"
