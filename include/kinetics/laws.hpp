#pragma once
// The six programs' zero functions, their data-file layouts and their models.

#include "kinetics/laws/enzyme.hpp"
#include "kinetics/laws/growth.hpp"
#include "kinetics/laws/layouts.hpp"
