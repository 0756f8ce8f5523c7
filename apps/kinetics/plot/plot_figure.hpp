#pragma once
// A picture of a fit: observations as markers and the fitted curve drawn densely in the
// upper panel, the residuals against time with a zero line in the lower one; drawn with
// cairo into PNG, SVG or PDF.

#include <optional>
#include <string>
#include <vector>

namespace kin::cli {

// A line through the model's concentrations, with its residuals at the observations.
struct PlotLine {
  std::vector<double> t, c;  // dense
  std::vector<double> residual;  // observation minus model, one per observation
};

struct PlotCurve {
  std::string label;
  std::vector<double> t, c;      // observations
  std::optional<double> s0;        // the start, drawn at time 0
  std::optional<PlotLine> fit;     // the optimum (solid)
  std::optional<PlotLine> report;  // a program's report (dashed)
  // The runs test rejected at 5%, or every residual has one sign: the fit's residuals are
  // joined in time order and residual_note says so in the residual panel.
  bool residuals_run = false;
  std::string residual_note;
};

struct Figure {
  std::string title;               // line ends start further lines
  std::vector<std::string> notes;  // shown under the title, e.g. a parameter not determined
  std::string x_label = "time (h)";
  std::string y_label = "substrate (mg/L)";
  std::string residual_label = "residual (mg/L)";
  std::vector<PlotCurve> curves;
  bool log_y = false;
  bool y_from_zero = false;  // else the concentration axis spans the data with a margin
};

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
};

// Where data land on the picture: the two panels and their axis ranges.
struct Layout {
  Rect upper, lower;
  double t_min = 0, t_max = 1;
  double y_min = 0, y_max = 1;  // log10 of the concentrations when log_y
  double r_min = -1, r_max = 1;
  bool log_y = false;
  double x(double t) const;
  double y(double c) const;  // nan for c <= 0 on a log axis
  double ry(double r) const;
};

Layout layout_figure(const Figure& figure, double width, double height);

enum class PlotFormat { png, svg, pdf };
// By the name's ending (.png, .svg, .pdf, any case); none for another.
std::optional<PlotFormat> format_of(const std::string& path);

// The picture's bytes in the format. Throws std::runtime_error when cairo fails.
std::string render_figure(const Figure& figure, PlotFormat format, int width = 900, int height = 640);

// The colour of the i-th curve, red, green and blue from 0 to 1.
struct Colour {
  double r, g, b;
};
Colour curve_colour(size_t i);

}  // namespace kin::cli
