// kinetics plot: the picture read back from its PNG has the markers, the model line and
// the residuals where its axes put them; the command writes the three formats, draws a
// program's report, and refuses what it cannot draw without leaving a file.

#include <gtest/gtest.h>
#include <cairo.h>

#include <cmath>
#include <map>
#include <memory>

#include "input/input.hpp"
#include "kinetics/kinetics_run.hpp"
#include "plot/plot_axes.hpp"
#include "plot/plot_figure.hpp"
#include "input/report_reader.hpp"
#include "kinetics/analysis.hpp"
#include "reliability/harness.hpp"

namespace kin::test {
namespace {

using cli::Figure;
using cli::PlotCurve;
using cli::PlotLine;

// A picture decoded from PNG, for reading pixel colours.
class Picture {
 public:
  explicit Picture(const std::string& path)
      : surface_(cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy) {}
  bool ok() const { return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_.get()); }
  int height() const { return cairo_image_surface_get_height(surface_.get()); }
  // Red, green, blue from 0 to 255 at a pixel.
  std::array<int, 3> at(int x, int y) const {
    const unsigned char* row = cairo_image_surface_get_data(surface_.get()) +
                               static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(surface_.get());
    const uint32_t px = reinterpret_cast<const uint32_t*>(row)[x];
    return {static_cast<int>((px >> 16) & 255), static_cast<int>((px >> 8) & 255), static_cast<int>(px & 255)};
  }
  bool is(int x, int y, cli::Colour c, int tolerance = 6) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return false;
    const std::array<int, 3> p = at(x, y);
    const int want[3] = {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
                         static_cast<int>(std::lround(c.b * 255))};
    for (int i = 0; i < 3; ++i)
      if (std::abs(p[i] - want[i]) > tolerance) return false;
    return true;
  }
  // The colour within `radius` pixels of (x, y): a line two pixels wide may fall between.
  bool near(double x, double y, cli::Colour c, int radius = 1) const {
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx)
        if (is(static_cast<int>(std::lround(x)) + dx, static_cast<int>(std::lround(y)) + dy, c)) return true;
    return false;
  }
  // A grey pixel (not white) within a pixel of (x, y), as a thin line leaves it.
  bool grey_near(double x, double y) const {
    for (int dy = -1; dy <= 1; ++dy) {
      const std::array<int, 3> p = at(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)) + dy);
      if (std::abs(p[0] - p[1]) < 4 && std::abs(p[1] - p[2]) < 4 && p[0] < 200) return true;
    }
    return false;
  }

 private:
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_;
};

struct Decay {
  double k, amplitude;
  double operator()(double t) const { return amplitude * std::exp(-k * t); }
};
const Decay kA{0.2, 100}, kB{0.3, 50};  // apart everywhere, so no marker hides another

// A curve observed at whole hours with the model line drawn densely, residuals +-1.
PlotCurve decay_curve(const std::string& label, Decay decay, double residual = 1) {
  PlotCurve c;
  c.label = label;
  PlotLine line;
  for (int i = 0; i <= 10; ++i) {
    c.t.push_back(i);
    c.c.push_back(decay(i) + (i % 2 ? 1 : -1));
    line.residual.push_back(i % 2 ? residual : -residual);
  }
  for (int i = 0; i <= 400; ++i) {
    line.t.push_back(i / 40.0);
    line.c.push_back(decay(i / 40.0));
  }
  c.fit = line;
  return c;
}

void expect_where_the_axes_put_them(const Figure& f, const std::string& path) {
  const cli::Layout l = cli::layout_figure(f, 900, 640);
  const Picture pic(path);
  ASSERT_TRUE(pic.ok());
  ASSERT_EQ(pic.width(), 900);
  for (size_t i = 0; i < f.curves.size(); ++i) {
    const PlotCurve& c = f.curves[i];
    const cli::Colour colour = cli::curve_colour(i);
    for (size_t k = 0; k < c.t.size(); ++k) {
      EXPECT_TRUE(pic.near(l.x(c.t[k]), l.y(c.c[k]), colour, 0)) << "marker " << k << " of curve " << i;
      EXPECT_TRUE(pic.near(l.x(c.t[k]), l.ry(c.fit->residual[k]), colour, 0)) << "residual " << k;
    }
    // Halfway between observations the line is where the model puts it.
    for (double t : {0.5, 2.5, 5.5, 8.5}) {
      const double c_at = (i == 0 ? kA : kB)(t);
      EXPECT_TRUE(pic.near(l.x(t), l.y(c_at), colour)) << "line at t = " << t << " of curve " << i;
      EXPECT_FALSE(pic.near(l.x(t), l.y(c_at) - 30, colour, 0)) << "only the line, at t = " << t;
    }
  }
  // The zero line of the residuals between two markers, grey.
  EXPECT_TRUE(pic.grey_near(l.x(0.5), l.ry(0)));
  // The axes cover the data: every marker inside its panel.
  for (const PlotCurve& c : f.curves)
    for (size_t k = 0; k < c.t.size(); ++k) {
      EXPECT_GE(l.x(c.t[k]), l.upper.x);
      EXPECT_LE(l.x(c.t[k]), l.upper.x + l.upper.w);
      EXPECT_GE(l.y(c.c[k]), l.upper.y);
      EXPECT_LE(l.y(c.c[k]), l.upper.y + l.upper.h);
    }
}

void write_png(const Figure& f, const std::string& path) {
  const std::string bytes = cli::render_figure(f, cli::PlotFormat::png, 900, 640);
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(Plot, MarkersLineAndResidualsAreWhereTheAxesPutThem) {
  ScratchDir dir;
  Figure one;
  one.title = "solkar: KS = 1, Umax = 2";
  one.curves = {decay_curve("a.csv", kA)};
  write_png(one, dir.file("one.png"));
  expect_where_the_axes_put_them(one, dir.file("one.png"));

  Figure joint = one;
  joint.curves.push_back(decay_curve("b.csv", kB, 2));
  joint.notes = {"KS is not determined by these data"};
  write_png(joint, dir.file("joint.png"));
  expect_where_the_axes_put_them(joint, dir.file("joint.png"));

  Figure logarithmic = one;
  logarithmic.log_y = true;
  write_png(logarithmic, dir.file("log.png"));
  const cli::Layout l = cli::layout_figure(logarithmic, 900, 640);
  const Picture pic(dir.file("log.png"));
  // On a logarithmic axis an exponential decay is a straight line.
  const double slope = (l.y(kA(10)) - l.y(kA(0))) / 10;
  for (double t : {1.5, 4.5, 7.5}) EXPECT_TRUE(pic.near(l.x(t), l.y(kA(0)) + slope * t, cli::curve_colour(0))) << t;
}

TEST(Plot, CommandWritesEachFormatAndRefusesAnUnknownOne) {
  ScratchDir dir;
  dir.write("curve.csv", saturation_csv(20, 1, 3));
  struct Case {
    std::string name, magic;
  };
  for (const Case& c : {Case{"fit.png", "\x89PNG"}, Case{"fit.svg", "<?xml"}, Case{"fit.pdf", "%PDF"}}) {
    const KineticsRun r = run_kinetics({"plot", "--model", "solkar", "curve.csv", "--out", c.name}, dir.path());
    EXPECT_LE(r.status, 1) << r.err;
    ASSERT_TRUE(dir.exists(c.name)) << r.err;
    EXPECT_EQ(dir.read(c.name).substr(0, c.magic.size()), c.magic);
  }
  const KineticsRun gif = run_kinetics({"plot", "--model", "solkar", "curve.csv", "--out", "fit.gif"}, dir.path());
  EXPECT_EQ(gif.status, 2);
  EXPECT_NE(gif.err.find("fit.gif: the picture's name must end in .png, .svg or .pdf"), std::string::npos) << gif.err;
  EXPECT_FALSE(dir.exists("fit.gif"));
}

TEST(Plot, ReportParametersAreReadAndDrawn) {
  // The optimised parameters of each program's report on its bundled example.
  const std::map<std::string, std::vector<double>> reported = {
      {"varso", {2.905, 0.4699, 0.2812}}, {"brelkan", {0.2047, 0.4991, 0.2510}}, {"querval", {26.27, 23.33, 4.436}},
      {"fadriel", {15.97, 28.50, 5.074}}, {"pivraxen", {21.84, 213.3, 4.605}}, {"solkar", {33.30, 5.199}}};
  ScratchDir dir;
  for (const Program& p : all_programs()) {
    dir.write(p.data_file, p.example);
    ASSERT_EQ(run_program(p.name, dir, "\n99\n0\n").status, 0) << p.name;
    EXPECT_EQ(cli::read_report_parameters(dir.file(p.report_file), *analysis::find_model(p.name)),
              reported.at(p.name))
        << p.name;
  }
  const std::vector<Program> programs = all_programs();
  const Program& solkar = *std::find_if(programs.begin(), programs.end(), [](const Program& p) { return p.name == "solkar"; });
  const analysis::ModelInfo& model = *analysis::find_model("solkar");
  EXPECT_THROW(cli::read_report_parameters(dir.file(solkar.report_file), *analysis::find_model("varso")),
               cli::InputError);
  EXPECT_THROW(cli::read_report_parameters(dir.file(solkar.data_file), model), cli::InputError);

  // What the program gave, over its own data file and beside the optimum.
  for (const char* option : {"--from-report", "--compare-report"}) {
    const KineticsRun r =
        run_kinetics({"plot", solkar.data_file, option, solkar.report_file, "--out", "r.png"}, dir.path());
    EXPECT_EQ(r.status, 0) << option << ": " << r.err;
    EXPECT_TRUE(Picture(dir.file("r.png")).ok()) << option;
  }
  dir.write("curve.csv", saturation_csv(20, 1, 5));
  const KineticsRun missing = run_kinetics(
      {"plot", "--model", "solkar", "curve.csv", "--from-report", "NONE.DAT", "--out", "m.png"}, dir.path());
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("NONE.DAT"), std::string::npos) << missing.err;
  EXPECT_FALSE(dir.exists("m.png"));
}

}  // namespace
}  // namespace kin::test

namespace kin::test {
namespace {

// A curve of low conversion shows its shape: the concentration axis spans the data with
// a margin, not 0 to S0 (unless asked); long notes wrap inside the picture's width.
TEST(PlotLayout, AxisFromTheDataAndNotesThatFit) {
  cli::Figure f;
  cli::PlotCurve c;
  c.t = {1, 2, 3};
  c.c = {97, 94, 91};
  c.s0 = 100;
  f.curves.push_back(c);
  cli::Layout l = cli::layout_figure(f, 720, 512);
  EXPECT_GE(l.y_min, 80);
  EXPECT_LE(l.y_min, 91);
  EXPECT_GE(l.y_max, 100);
  EXPECT_EQ(l.t_min, 0);  // the start at time 0 is on the axis
  f.y_from_zero = true;
  EXPECT_EQ(cli::layout_figure(f, 720, 512).y_min, 0);

  const std::string word = "Umax[a_very_long_file_name.csv:column]/KS = 0.2021 1/h";
  f.notes = {"determined: " + word + ", " + word + ", " + word};
  const std::vector<std::string> lines = cli::plot_axes::note_lines(f, 720);
  EXPECT_GE(lines.size(), 2u);
  for (const std::string& line : lines) EXPECT_LE(line.size(), cli::plot_axes::note_chars(720)) << line;
  // The panels move down by the lines the notes take.
  const double one = cli::layout_figure(cli::Figure{}, 720, 512).upper.y;
  EXPECT_GE(cli::layout_figure(f, 720, 512).upper.y, one + 18.0 * static_cast<double>(lines.size()) - 1);
  f.title = std::string(200, 'x');
  for (const std::string& line : cli::plot_axes::title_lines(f, 720))
    EXPECT_LE(line.size(), cli::plot_axes::title_chars(720));
}

}  // namespace
}  // namespace kin::test
