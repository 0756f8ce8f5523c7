#pragma once
// The main routine of every program: one fit from the banner to the report.

#include "console/variant.hpp"
#include "kinetics/records/units.hpp"

namespace kin {

// Runs the whole sequence with the given keyboard and screen and returns the exit status:
// 0 after a complete report, 1 for a fit that ends without one, 2 after an error report.
// `fast_search` false takes the plain root search throughout (the reference for comparisons).
int run_program(const Variant& v, LineSource& keyboard, OutUnit& screen, bool fast_search = true);

// run_program on the real keyboard and screen, with the interrupt handlers installed.
int program_main(const Variant& v);

}  // namespace kin
