#pragma once
// The optimised parameters a program's report file holds, for drawing what it gave.

#include <string>
#include <vector>

#include "kinetics/analysis.hpp"

namespace kin::cli {

// Reads the line of NAME= value pairs under "OPTIMIZED PARAMETER ESTIMATES" and returns
// the values in the model's order. Throws InputError (file and line) when the file
// cannot be read, has no such line, or lacks one of the model's parameters.
std::vector<double> read_report_parameters(const std::string& path, const analysis::ModelInfo& model);

}  // namespace kin::cli
