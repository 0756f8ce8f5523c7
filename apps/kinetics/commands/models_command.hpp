#pragma once
// `kinetics models`: the six rate laws with their parameters and units.

#include <CLI/CLI.hpp>

namespace kin::cli {

void register_models(CLI::App& app);

}  // namespace kin::cli
