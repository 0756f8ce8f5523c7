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

// Text in lines of at most `chars` characters, broken at blanks (a word longer than a line
// is cut), so that nothing runs off the picture's edges.
inline std::vector<std::string> wrapped_lines(const std::string& text, size_t chars) {
  std::vector<std::string> lines;
  std::string rest = text;
  chars = std::max<size_t>(chars, 8);
  while (rest.size() > chars) {
    size_t cut = rest.rfind(' ', chars);
    if (cut == std::string::npos || cut == 0) cut = chars;
    lines.push_back(rest.substr(0, cut));
    rest = rest.substr(cut + (rest[cut] == ' ' ? 1 : 0));
  }
  lines.push_back(rest);
  return lines;
}

// Characters of a line that fit the picture's width: generous widths of the sans-serif
// font's characters at the title's 14 and the notes' 12 pixels.
inline size_t title_chars(double width) { return static_cast<size_t>(std::max(0.0, width - 24) / 8.6); }
inline size_t note_chars(double width) { return static_cast<size_t>(std::max(0.0, width - 24) / 7.4); }

// The title's lines: its own line ends, each line wrapped to the width.
inline std::vector<std::string> title_lines(const Figure& f, double width) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = f.title.find('\n', start);
    for (std::string& l : wrapped_lines(f.title.substr(start, end == std::string::npos ? end : end - start), title_chars(width)))
      lines.push_back(std::move(l));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The notes' lines, each note wrapped to the width.
inline std::vector<std::string> note_lines(const Figure& f, double width) {
  std::vector<std::string> lines;
  for (const std::string& note : f.notes)
    for (std::string& l : wrapped_lines(note, note_chars(width))) lines.push_back(std::move(l));
  return lines;
}

}  // namespace kin::cli::plot_axes
