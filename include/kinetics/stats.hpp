#pragma once
// The statistics layer: the F table, the confidence intervals and the curve table.

#include "core/stats/confint.hpp"
#include "core/stats/festim.hpp"
#include "core/stats/twenty.hpp"
