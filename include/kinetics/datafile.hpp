#pragma once
// The input data file without a console: layouts, data sets, load and save, the objective's data.

#include "core/datafile/data_file.hpp"
#include "core/datafile/fit_data.hpp"
#include "core/datafile/layout.hpp"
