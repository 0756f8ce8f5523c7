#pragma once
// `kinetics fit [options] FILE...`: the optimum, profile intervals and verdicts of one
// curve, or of several curves fitted jointly.

#include <CLI/CLI.hpp>

namespace kin::cli {

void register_fit(CLI::App& app);

}  // namespace kin::cli
