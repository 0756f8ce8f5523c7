#pragma once
// The public header of the analysis layer.
#include "core/analysis/analysis.hpp"
