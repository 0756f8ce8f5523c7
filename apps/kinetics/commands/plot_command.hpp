#pragma once
// `kinetics plot`: the picture of a fit (or of a program's report) as PNG, SVG or PDF.

#include <CLI/CLI.hpp>

namespace kin::cli {

void register_plot(CLI::App& app);

}  // namespace kin::cli
