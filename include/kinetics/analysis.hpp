#pragma once
// The public header of the analysis layer.
#include "kinetics/analysis/analysis.hpp"
