#pragma once
// A fit's picture from its curves and parameters: the model's concentrations solved at a
// few hundred times for each line, residuals at the observations, the parameters in the
// title and a note for each one the data leave undetermined.

#include <span>
#include <string>
#include <vector>

#include "output/data_units.hpp"
#include "plot/plot_figure.hpp"
#include "kinetics/analysis.hpp"

namespace kin::cli {

// The model's line through one curve's settings from time 0 to its last observation.
PlotLine model_line(const analysis::ModelInfo& model, std::span<const double> parameters, const analysis::Curve& curve,
                    int points = 300);

// One curve's parameters in the programs' order from a (joint) fit: NAME[label] where the
// fit has it per curve, else the shared NAME. Throws std::runtime_error when one is missing.
std::vector<double> curve_parameters(const analysis::Result& result, const analysis::ModelInfo& model,
                                     const std::string& label);

// What a picture shows: the optimum, a program's report, or both.
struct PlotSources {
  const analysis::Result* fit = nullptr;   // none: no optimum line
  const std::vector<double>* report = nullptr;  // a report's parameters: one curve only
  std::string report_name;
};

// How a picture is drawn: the units of its axes and labels, and its concentration axis.
struct FigureOptions {
  DataUnits units;
  bool log_y = false;
  bool y_from_zero = false;  // the concentration axis from 0, not from the data's range
};

Figure fit_figure(const analysis::ModelInfo& model, const std::vector<analysis::Curve>& curves,
                  const PlotSources& sources, const FigureOptions& options);

}  // namespace kin::cli
