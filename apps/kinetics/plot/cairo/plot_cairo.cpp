// The drawing of a figure with cairo, built as the module kinetics-plot.so that the
// command loads only when it draws (plot_render.cpp): the commands that draw nothing do
// not load cairo and the X11 libraries beneath it.

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <stdexcept>

#include "plot/plot_axes.hpp"
#include "plot/plot_figure.hpp"
#include "plot/plot_module.hpp"

namespace kin::cli {
namespace {

using namespace plot_axes;

// Six digits hide the rounding that summed tick steps pick up: 0.30000000000000004 prints as 0.3.
std::string text_of(double v) { return fmt::format("{:.6g}", v); }

void set_colour(cairo_t* cr, Colour c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// Places the inked box of the text, not its origin: an alignment of 0 puts the left or top edge at
// the point, 0.5 the centre, 1 the right or bottom edge. The bearings are taken off because cairo
// measures the box from the origin. With x = 80, width 40, bearing 1 and align_x 1 the origin is
// 39, and the ink runs from 40 to 80.
void show_text(cairo_t* cr, const std::string& text, double x, double y, double align_x, double align_y) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  cairo_move_to(cr, x - e.width * align_x - e.x_bearing, y - e.height * align_y - e.y_bearing);
  cairo_show_text(cr, text.c_str());
}

void frame(cairo_t* cr, const Rect& r) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, r.x, r.y, r.w, r.h);
  cairo_stroke(cr);
}

void marker(cairo_t* cr, double x, double y, bool filled) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  // Without a new sub-path, cairo_arc would draw a line to the circle from a current point left by
  // earlier text.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, 4, 0, 2 * M_PI);
  if (filled) {
    cairo_fill(cr);
  } else {
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
  }
}

void polyline(cairo_t* cr, const Layout& l, const PlotLine& line, bool dashed) {
  const double dash[] = {7, 5};
  // A count of 0 turns dashing off, whatever the array holds.
  cairo_set_dash(cr, dash, dashed ? 2 : 0, 0);
  cairo_set_line_width(cr, 2);
  bool pen = false;
  for (size_t i = 0; i < line.t.size(); ++i) {
    const double x = l.x(line.t[i]), y = l.y(line.c[i]);
    if (!std::isfinite(x) || !std::isfinite(y)) {
      // A point that cannot be placed lifts the pen, so the next finite one starts a new stretch
      // and the gap is not bridged.
      pen = false;
      continue;
    }
    pen ? cairo_line_to(cr, x, y) : cairo_move_to(cr, x, y);
    pen = true;
  }
  cairo_stroke(cr);
  // The dash pattern stays in the context, so it is cleared here; otherwise rings and frames drawn
  // later would be dashed too.
  cairo_set_dash(cr, dash, 0, 0);
}

// The tick marks of all three axes gather in one path, which the single stroke after the loops
// draws. The labels between them only move the current point and add nothing visible to that path.
void axes(cairo_t* cr, const Layout& l, const Figure& f) {
  cairo_set_font_size(cr, 12);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (double t : ticks(l.t_min, l.t_max)) {
    const double x = l.x(t);
    for (const Rect* r : {&l.upper, &l.lower}) {
      cairo_move_to(cr, x, r->y + r->h);
      cairo_line_to(cr, x, r->y + r->h - 5);
    }
    show_text(cr, text_of(t), x, l.lower.y + l.lower.h + 6, 0.5, 0);
  }
  const std::vector<double> yt = ticks(l.y_min, l.y_max);
  for (double v : yt) {
    // On a log axis the limits and ticks are exponents. From -1 to 2 the step is 0.5, so -0.5, 0.5
    // and 1.5 are skipped, while 2 is placed and labelled as 100.
    if (l.log_y && v != std::floor(v)) continue;  // decades only
    const double y = l.log_y ? l.y(std::pow(10, v)) : l.y(v);
    cairo_move_to(cr, l.upper.x, y);
    cairo_line_to(cr, l.upper.x + 5, y);
    show_text(cr, text_of(l.log_y ? std::pow(10, v) : v), l.upper.x - 6, y, 1, 0.5);
  }
  for (double r : ticks(l.r_min, l.r_max)) {
    const double y = l.ry(r);
    cairo_move_to(cr, l.lower.x, y);
    cairo_line_to(cr, l.lower.x + 5, y);
    show_text(cr, text_of(r), l.lower.x - 6, y, 1, 0.5);
  }
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  show_text(cr, f.x_label, l.lower.x + l.lower.w / 2, l.lower.y + l.lower.h + 26, 0.5, 0);
  for (auto [label, r] : {std::pair{f.y_label, l.upper}, std::pair{f.residual_label, l.lower}}) {
    // The origin is moved to the middle of the panel's height before the quarter turn, so the text
    // turns about its own centre and reads upwards. The restore keeps the turn from carrying over
    // to the second label.
    cairo_save(cr);
    cairo_translate(cr, 18, r.y + r.h / 2);
    cairo_rotate(cr, -M_PI / 2);
    show_text(cr, label, 0, 0, 0.5, 0.5);
    cairo_restore(cr);
  }
}

// Where the legend covers the fewest markers and line points: the upper panel's corners,
// the upper right first. Returns where its first entry's line starts.
std::pair<double, double> legend_place(const Layout& l, const Figure& f, double box_w, double box_h) {
  // These are positions of the first entry's line; the box that legend() paints starts 6 to the
  // left and 4 above. The offsets here, in the test below and in legend() must change together.
  const double left = l.upper.x + 14, right = l.upper.x + l.upper.w - box_w + 6;
  const double top = l.upper.y + 8, bottom = l.upper.y + l.upper.h - box_h - 4;
  const std::pair<double, double> corners[] = {{right, top}, {left, bottom}, {left, top}, {right, bottom}};
  auto covered = [&](double x0, double y0) {
    // The box as painted, with a margin of 6 on each side, so that a marker just touching it
    // counts as covered.
    auto inside = [&](double x, double y) { return x > x0 - 12 && x < x0 - 6 + box_w + 6 && y > y0 - 10 && y < y0 - 4 + box_h + 6; };
    int n = 0;
    for (const PlotCurve& c : f.curves) {
      // A marker weighs 4 and a line point 1, since hiding an observation costs more: two markers
      // and three line points make 11.
      for (size_t k = 0; k < c.t.size() && k < c.c.size(); ++k) n += 4 * inside(l.x(c.t[k]), l.y(c.c[k]));
      if (c.s0) n += 4 * inside(l.x(0), l.y(*c.s0));
      for (const std::optional<PlotLine>* line : {&c.fit, &c.report})
        if (*line)
          for (size_t k = 0; k < (*line)->t.size(); ++k) n += inside(l.x((*line)->t[k]), l.y((*line)->c[k]));
    }
    return n;
  };
  std::pair<double, double> best = corners[0];
  int fewest = covered(best.first, best.second);
  for (const auto& c : corners) {
    const int n = covered(c.first, c.second);
    // Strictly fewer, so on a tie the earlier corner stays: upper right, then lower left, upper
    // left, lower right.
    if (n < fewest) {
      fewest = n;
      best = c;
    }
  }
  return best;
}

void legend(cairo_t* cr, const Layout& l, const Figure& f) {
  bool any_report = false;
  for (const PlotCurve& c : f.curves) any_report = any_report || c.report.has_value();
  // One curve without a report has nothing to tell apart, so it gets no legend.
  if (f.curves.size() < 2 && !any_report) return;
  // Each entry holds its text, its colour and whether its sample line is dashed, to match what
  // draw() does with fits and reports.
  std::vector<std::pair<std::string, std::pair<Colour, bool>>> entries;
  for (size_t i = 0; i < f.curves.size(); ++i) {
    const PlotCurve& c = f.curves[i];
    if (c.fit) entries.push_back({c.label + (any_report ? " (optimum)" : ""), {curve_colour(i), false}});
    if (c.report) entries.push_back({c.label + " (report)", {curve_colour(i), true}});
  }
  // Set before measuring, as the extents depend on the size and the entries are drawn at the same
  // one.
  cairo_set_font_size(cr, 11);
  double width = 0;
  for (const auto& e : entries) {
    cairo_text_extents_t ext;
    cairo_text_extents(cr, e.first.c_str(), &ext);
    width = std::max(width, ext.x_advance);
  }
  // Text starts 46 from the box's left edge (6 + 40), and 6 more are left on the right, which
  // makes 52. Three entries give a height of 56, with the first and last lines each 12 from the
  // box's edge.
  const double box_w = width + 52, box_h = 16.0 * static_cast<double>(entries.size()) + 8;
  const auto [x0, y0] = legend_place(l, f, box_w, box_h);
  // Slightly see-through, so that curves under the box still show faintly.
  cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
  cairo_rectangle(cr, x0 - 6, y0 - 4, box_w, box_h);
  cairo_fill(cr);
  for (size_t i = 0; i < entries.size(); ++i) {
    const double y = y0 + 8 + 16.0 * static_cast<double>(i);
    set_colour(cr, entries[i].second.first);
    const double dash[] = {7, 5};
    cairo_set_dash(cr, dash, entries[i].second.second ? 2 : 0, 0);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, x0, y);
    cairo_line_to(cr, x0 + 32, y);
    cairo_stroke(cr);
    cairo_set_dash(cr, dash, 0, 0);
    cairo_set_source_rgb(cr, 0, 0, 0);
    show_text(cr, entries[i].first, x0 + 40, y, 0, 0.5);
  }
}

// The residuals of a curve whose signs run in long stretches, joined in time order.
void residual_path(cairo_t* cr, const Layout& l, const PlotCurve& c) {
  // Needs c.fit to be set; draw() checks that before the call. Indices are sorted rather than
  // times, which keeps each residual with its own time, and the stable sort keeps repeated
  // observations at one time in their given order.
  std::vector<size_t> order;
  for (size_t k = 0; k < c.fit->residual.size() && k < c.t.size(); ++k) order.push_back(k);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return c.t[a] < c.t[b]; });
  cairo_set_line_width(cr, 1);
  for (size_t k = 0; k < order.size(); ++k) {
    const double x = l.x(c.t[order[k]]), y = l.ry(c.fit->residual[order[k]]);
    k == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
  }
  cairo_stroke(cr);
}

// What the runs test found, at the top of the residual panel: the flagged curve's note, in
// its colour, or how many curves the joined residuals mark.
void residual_notes(cairo_t* cr, const Layout& l, const Figure& f) {
  std::vector<size_t> flagged;
  for (size_t i = 0; i < f.curves.size(); ++i)
    if (f.curves[i].residuals_run) flagged.push_back(i);
  if (flagged.empty()) return;
  cairo_set_font_size(cr, 11);
  // There is room for one line at this spot, so several flagged curves share a count instead of
  // each showing its note.
  if (flagged.size() == 1) {
    set_colour(cr, curve_colour(flagged[0]));
    show_text(cr, f.curves[flagged[0]].residual_note, l.lower.x + 6, l.lower.y + 4, 0, 0);
  } else {
    cairo_set_source_rgb(cr, 0.7, 0.1, 0.1);
    show_text(cr,
              fmt::format("joined: the residuals of {} of {} curves run in long stretches (runs test p < 0.05, "
                          "or one sign throughout)",
                          flagged.size(), f.curves.size()),
              l.lower.x + 6, l.lower.y + 4, 0, 0);
  }
  cairo_set_font_size(cr, 12);
}

// Paints from back to front: background, titles, zero line, clipped curves and their frames, then
// the residual notes, axes and legend. The legend comes last so that its box lies over the curves.
void draw(cairo_t* cr, const Figure& f, double width, double height) {
  const Layout l = layout_figure(f, width, height);
  // A new RGB24 image is black, so the white has to be painted before anything else.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_font_size(cr, 14);
  const std::vector<std::string> title = title_lines(f, width);
  for (size_t i = 0; i < title.size(); ++i) show_text(cr, title[i], width / 2, 10 + kTitleLine * static_cast<double>(i), 0.5, 0);
  cairo_set_font_size(cr, 12);
  // The first title line is already within kTitle, so only further ones add height: two lines give
  // 30 + 20 + 4 = 54. title_lines() returns at least one line even for an empty title, so the
  // subtraction cannot wrap below zero.
  const double notes_top = kTitle + kTitleLine * static_cast<double>(title.size() - 1) + 4;
  const std::vector<std::string> notes = note_lines(f, width);
  for (size_t i = 0; i < notes.size(); ++i) {
    cairo_set_source_rgb(cr, 0.7, 0.1, 0.1);
    show_text(cr, notes[i], width / 2, notes_top + kNote * static_cast<double>(i), 0.5, 0);
  }

  // The zero line of the residuals.
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, l.lower.x, l.ry(0));
  cairo_line_to(cr, l.lower.x + l.lower.w, l.ry(0));
  cairo_stroke(cr);

  for (const Rect* r : {&l.upper, &l.lower}) {
    // Clipping in cairo can only shrink the region. Without the save and restore, the lower panel
    // would be cut to its overlap with the upper one.
    cairo_save(cr);
    cairo_rectangle(cr, r->x, r->y, r->w, r->h);
    cairo_clip(cr);
    for (size_t i = 0; i < f.curves.size(); ++i) {
      const PlotCurve& c = f.curves[i];
      set_colour(cr, curve_colour(i));
      if (r == &l.upper) {
        // The report goes under the fit, and both go under the observations.
        if (c.report) polyline(cr, l, *c.report, true);
        if (c.fit) polyline(cr, l, *c.fit, false);
        for (size_t k = 0; k < c.t.size(); ++k) marker(cr, l.x(c.t[k]), l.y(c.c[k]), true);
        // S0 at time 0 is the start of the curve, not an observation of the fit: a ring.
        if (c.s0) marker(cr, l.x(0), l.y(*c.s0), false);
      } else {
        // Rings are residuals from the report and filled dots those from the fit, so the two can
        // be told apart in one colour.
        if (c.report)
          for (size_t k = 0; k < c.report->residual.size(); ++k)
            marker(cr, l.x(c.t[k]), l.ry(c.report->residual[k]), false);
        if (c.fit)
          for (size_t k = 0; k < c.fit->residual.size(); ++k) marker(cr, l.x(c.t[k]), l.ry(c.fit->residual[k]), true);
        if (c.fit && c.residuals_run) residual_path(cr, l, c);
      }
    }
    cairo_restore(cr);
    // Drawn after the clip is lifted, since half of the border's width lies outside the rectangle.
    frame(cr, *r);
  }
  residual_notes(cr, l, f);
  axes(cr, l, f);
  legend(cr, l, f);
}

// Cairo hands over the output in pieces, so each is appended. The length is passed on because the
// bytes may contain zeros.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

void check(cairo_status_t status) {
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(std::string("cairo: ") + cairo_status_to_string(status));
}


std::string render_with_cairo(const Figure& figure, PlotFormat format, int width, int height) {
  // Declared before the surface so that it outlives it: when an exception leaves this function,
  // destroying an SVG or PDF surface may still write to the string.
  std::string bytes;
  const double w = width, h = height;
  Surface surface(format == PlotFormat::png   ? cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)
                  : format == PlotFormat::svg ? cairo_svg_surface_create_for_stream(append_bytes, &bytes, w, h)
                                              : cairo_pdf_surface_create_for_stream(append_bytes, &bytes, w, h),
                  cairo_surface_destroy);
  // Cairo reports a failed creation through the status of the object it returns, not through a
  // null pointer.
  check(cairo_surface_status(surface.get()));
  {
    Context cr(cairo_create(surface.get()), cairo_destroy);
    draw(cr.get(), figure, w, h);
    // An error sticks to the context and later calls do nothing, so one check after the whole
    // drawing is enough.
    check(cairo_status(cr.get()));
  }
  if (format == PlotFormat::png) {
    check(cairo_surface_write_to_png_stream(surface.get(), append_bytes, &bytes));
  } else {
    // SVG and PDF write their last parts only when finished; returning the bytes before this would
    // give a truncated document.
    cairo_surface_finish(surface.get());
    check(cairo_surface_status(surface.get()));
  }
  return bytes;
}


}  // namespace
}  // namespace kin::cli

// C linkage gives the symbol a plain name that can be looked up at run time. A std::exception
// becomes false with its message in *error, and *bytes is then left as it was, because it is
// assigned only after a complete rendering.
extern "C" bool kin_plot_render(const kin::cli::Figure* figure, int format, int width, int height, std::string* bytes,
                                std::string* error) {
  try {
    *bytes = kin::cli::render_with_cairo(*figure, static_cast<kin::cli::PlotFormat>(format), width, height);
    return true;
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
}
