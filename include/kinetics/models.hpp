#pragma once
// The six programs' zero functions, their data-file layouts and their models.

#include "models/enzyme.hpp"
#include "models/growth.hpp"
#include "models/layouts.hpp"
