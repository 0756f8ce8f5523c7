#pragma once
// The model layer: the objective ERROR, its status, the root searches and their options.

#include "core/model/constants.hpp"
#include "core/model/objective.hpp"
#include "core/model/root_search.hpp"
#include "core/model/state.hpp"
