#pragma once
// `kinetics compare [--models a,b,...] FILE...`: each applicable rate law fitted to the
// same curves, ranked by AICc, with the F test of each nested pair.

#include <CLI/CLI.hpp>

namespace kin::cli {

void register_compare(CLI::App& app);

}  // namespace kin::cli
