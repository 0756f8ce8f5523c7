#pragma once
// The entry of the drawing module (plot/cairo/plot_cairo.cpp, built as kinetics-plot.so
// beside the program): the figure's bytes in the format, or false and why.

#include <string>

#include "plot/plot_figure.hpp"

namespace kin::cli {

inline constexpr const char* PLOT_MODULE = "kinetics-plot.so";
inline constexpr const char* PLOT_ENTRY = "kin_plot_render";
using PlotRenderer = bool (*)(const Figure* figure, int format, int width, int height, std::string* bytes,
                              std::string* error);

}  // namespace kin::cli

extern "C" bool kin_plot_render(const kin::cli::Figure* figure, int format, int width, int height, std::string* bytes,
                                std::string* error);
