#pragma once
// What the objective reads, from what an input data file holds: the times in hours and
// the weighting the file's answer asks for.

#include "kinetics/datafile/layout.hpp"

namespace kin {

// The time factor of a unit letter (hours per unit); lower-case letters count as their
// upper-case forms, any other letter leaves `current` unchanged.
double time_factor(char TUNIT, double current = 1.0);

// Whether the weighting answer asks for bisquare weights: "B" for a layout whose answer
// is a letter of the weighting (SOLKAR), "Y" for the others; either case.
bool asks_bisquare(const DataFileLayout& layout, char WEIGHT);

// The objective's data: S0, X0 or CI, the observations with times in hours, the weighting.
// The times are multiplied by TFAC, by default the factor of the file's unit letter.
FitData fit_data(const DataFileLayout& layout, const DataSet& data, double TFAC);
FitData fit_data(const DataFileLayout& layout, const DataSet& data);

}  // namespace kin
