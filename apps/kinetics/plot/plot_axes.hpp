#pragma once
// What the layout of a figure and its drawing share: the margins, the ticks of an axis
// and the lines of a title.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plot/plot_figure.hpp"

namespace kin::cli::plot_axes {

inline constexpr double kInset = 8, kLeft = 86, kRight = 24, kBottom = 56, kGap = 18, kTitle = 30, kTitleLine = 20, kNote = 18;

struct Span {
  double lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
  void add(double v) {
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  bool empty() const { return !(lo <= hi); }
};

// A step of 1, 2 or 5 times a power of ten, about a sixth of the span.
inline double tick_step(double span) {
  if (!(span > 0)) return 1;
  const double raw = span / 6;
  const double decade = std::pow(10, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (raw <= m * decade) return m * decade;
  return 10 * decade;
}

// The span widened to whole steps.
inline void round_out(double& lo, double& hi) {
  if (!(hi > lo)) {
    const double pad = lo == 0 ? 1 : std::abs(lo) * 0.1;
    lo -= pad;
    hi += pad;
  }
  const double step = tick_step(hi - lo);
  lo = std::floor(lo / step + 1e-9) * step;
  hi = std::ceil(hi / step - 1e-9) * step;
}

inline std::vector<double> ticks(double lo, double hi) {
  const double step = tick_step(hi - lo);
  std::vector<double> out;
  for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9; v += step)
    out.push_back(std::abs(v) < step * 1e-9 ? 0 : v);
  return out;
}

template <class F>
void each_line(const Figure& f, F&& add) {
  for (const PlotCurve& c : f.curves)
    for (const std::optional<PlotLine>* line : {&c.fit, &c.report})
      if (*line) add(**line);
}

// The title's lines: it may hold line ends.
inline std::vector<std::string> title_lines(const Figure& f) {
  std::vector<std::string> lines(1);
  for (char ch : f.title) {
    if (ch == '\n')
      lines.emplace_back();
    else
      lines.back().push_back(ch);
  }
  return lines;
}

}  // namespace kin::cli::plot_axes
