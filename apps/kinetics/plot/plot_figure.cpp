#include "plot/plot_figure.hpp"

#include <cmath>
#include <limits>

#include "plot/plot_axes.hpp"

namespace kin::cli {

using namespace plot_axes;

// The data keep kInset pixels from the frames, so a marker at an end of an axis is not
// hidden under the frame line.
double Layout::x(double t) const { return upper.x + kInset + (upper.w - 2 * kInset) * (t - t_min) / (t_max - t_min); }

double Layout::y(double c) const {
  double v = c;
  if (log_y) v = c > 0 ? std::log10(c) : std::numeric_limits<double>::quiet_NaN();
  return upper.y + kInset + (upper.h - 2 * kInset) * (y_max - v) / (y_max - y_min);
}

double Layout::ry(double r) const { return lower.y + kInset + (lower.h - 2 * kInset) * (r_max - r) / (r_max - r_min); }

Layout layout_figure(const Figure& f, double width, double height) {
  Layout l;
  l.log_y = f.log_y;
  Span t, c, r;
  auto add_c = [&](double v) { c.add(f.log_y ? (v > 0 ? std::log10(v) : NAN) : v); };
  for (const PlotCurve& pc : f.curves) {
    for (double v : pc.t) t.add(v);
    for (double v : pc.c) add_c(v);
    if (pc.s0) {
      t.add(0);
      add_c(*pc.s0);
    }
  }
  each_line(f, [&](const PlotLine& line) {
    for (double v : line.t) t.add(v);
    for (double v : line.c) add_c(v);
    for (double v : line.residual) r.add(std::abs(v));
  });
  if (t.empty()) t = {0, 1};
  if (c.empty()) c = {0, 1};
  l.t_min = std::min(0.0, t.lo);
  l.t_max = t.hi;
  round_out(l.t_min, l.t_max);
  if (f.log_y) {
    l.y_min = std::floor(c.lo);
    l.y_max = std::ceil(c.hi);
    if (l.y_max <= l.y_min) l.y_max = l.y_min + 1;
  } else if (f.y_from_zero) {
    l.y_min = std::min(0.0, c.lo);
    l.y_max = c.hi;
    round_out(l.y_min, l.y_max);
  } else {
    // The data's range with a margin of a twentieth each way: a curve of low conversion
    // shows its shape instead of a line along the top.
    const double margin = (c.hi - c.lo) * 0.05;
    l.y_min = c.lo - margin;
    l.y_max = c.hi + margin;
    if (c.lo >= 0 && l.y_min < 0) l.y_min = 0;
    round_out(l.y_min, l.y_max);
  }
  const double rmax = r.empty() || r.hi == 0 ? 1 : r.hi * 1.1;
  l.r_min = -rmax;
  l.r_max = rmax;
  round_out(l.r_min, l.r_max);

  const double top = kTitle + kTitleLine * static_cast<double>(title_lines(f, width).size() - 1) +
                     kNote * static_cast<double>(note_lines(f, width).size()) + 10;
  const double plot_h = height - top - kBottom - kGap;
  l.upper = {kLeft, top, width - kLeft - kRight, plot_h * 0.7};
  l.lower = {kLeft, top + plot_h * 0.7 + kGap, width - kLeft - kRight, plot_h * 0.3};
  return l;
}

Colour curve_colour(size_t i) {
  static constexpr Colour palette[] = {{0.12, 0.47, 0.71}, {0.84, 0.15, 0.16}, {0.17, 0.63, 0.17},
                                       {0.58, 0.40, 0.74}, {1.00, 0.50, 0.05}, {0.55, 0.34, 0.29},
                                       {0.89, 0.47, 0.76}, {0.09, 0.75, 0.81}};
  return palette[i % std::size(palette)];
}

}  // namespace kin::cli
