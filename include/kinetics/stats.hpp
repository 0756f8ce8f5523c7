#pragma once
// The statistics layer: the F table, the confidence intervals and the curve table.

#include "kinetics/stats/confint.hpp"
#include "kinetics/stats/festim.hpp"
#include "kinetics/stats/twenty.hpp"
