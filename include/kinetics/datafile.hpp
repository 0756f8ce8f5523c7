#pragma once
// The input data file without a console: layouts, data sets, load and save, the objective's data.

#include "kinetics/datafile/data_file.hpp"
#include "kinetics/datafile/fit_data.hpp"
#include "kinetics/datafile/layout.hpp"
