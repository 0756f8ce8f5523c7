#pragma once
// The input data files of the six programs, each with the objective its program fits.

#include <span>
#include <string_view>

#include "kinetics/datafile/layout.hpp"
#include "kinetics/objective/objective.hpp"

namespace kin {

extern const DataFileLayout VARSO_FILE;
extern const DataFileLayout BRELKAN_FILE;
extern const DataFileLayout QUERVAL_FILE;
extern const DataFileLayout FADRIEL_FILE;
extern const DataFileLayout PIVRAXEN_FILE;
extern const DataFileLayout SOLKAR_FILE;

// All six, in the programs' usual order.
std::span<const DataFileLayout* const> all_layouts();

// The layout of a program ("VARSO", any case) or of its data file name ("VARSIN.DAT", any
// case); nullptr for neither.
const DataFileLayout* find_layout(std::string_view program_or_file);

}  // namespace kin
