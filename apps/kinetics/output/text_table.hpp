#pragma once
// Plain-text tables and numbers for the command's reports.

#include <optional>
#include <string>
#include <vector>

#include "kinetics/analysis/analysis.hpp"

namespace kin::cli {

// Rows of cells as aligned columns, two spaces apart, each line indented by `indent`.
std::string aligned(const std::vector<std::vector<std::string>>& rows, int indent = 2);

// A number to `digits` significant digits ("222.4", "1.207e+05"); "-" for a value that
// is absent or not finite, so no NaN ever reaches a report.
std::string sig(std::optional<double> value, int digits = 4);

// An estimate as a report shows it: its digits, or "-> infinity" / "-> 0" where it ran
// off to a limit of the law (its digits are then only where the optimiser stopped).
std::string estimate_text(double value, analysis::Limit limit, int digits = 4);

// A unit in words where it is a rate: "1/h" is "per hour", "mg/L/h" is "mg/L per hour".
std::string unit_words(const std::string& unit);

}  // namespace kin::cli
