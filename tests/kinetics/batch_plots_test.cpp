// batch --plots: one PNG per curve and an index.html that a browser shows from file://,
// with every curve's picture (headless Chromium takes the screenshot).

#include <gtest/gtest.h>
#include <cairo.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "kinetics/kinetics_run.hpp"
#include "plot/plot_figure.hpp"
#include "reliability/harness.hpp"

namespace kin::test {
namespace {

std::string chromium() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (access(path, X_OK) == 0) return path;
  return "";
}

// The pictures in the screenshot, counted by the first curve's colour: the index shows
// each picture 256 pixels high, one above the other, and the colour lies within the
// picture's panels, so a row of that colour more than 230 rows below the first row of
// the picture before begins the next picture.
int pictures_shown(const std::string& png) {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> s(cairo_image_surface_create_from_png(png.c_str()),
                                                                         cairo_surface_destroy);
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return -1;
  cairo_surface_flush(s.get());
  const int w = cairo_image_surface_get_width(s.get()), h = cairo_image_surface_get_height(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  const unsigned char* data = cairo_image_surface_get_data(s.get());
  const cli::Colour c = cli::curve_colour(0);
  auto close = [](int v, double want) { return std::abs(v - static_cast<int>(want * 255)) < 20; };
  int pictures = 0, first = -1000;
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    int hits = 0;
    for (int x = 0; x < w; ++x)
      hits += close((row[x] >> 16) & 255, c.r) && close((row[x] >> 8) & 255, c.g) && close(row[x] & 255, c.b);
    if (hits > 0 && y - first > 230) {
      ++pictures;
      first = y;
    }
  }
  return pictures;
}

TEST(BatchPlots, IndexShowsEveryCurvesPictureInABrowser) {
  ScratchDir dir;
  mkdir(dir.file("curves").c_str(), 0755);
  for (int i = 0; i < 3; ++i) dir.write("curves/w" + std::to_string(i) + ".csv", saturation_csv(20, 1, 10 + i));
  dir.write("curves/notes.txt", "not data\n");
  const KineticsRun r =
      run_kinetics({"batch", "--model", "solkar", "--out", "summary.csv", "--plots", "plots", "curves"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.err;  // notes.txt
  EXPECT_EQ(listing(dir.file("plots")),
            (std::vector<std::string>{"0002-w0.csv.png", "0003-w1.csv.png", "0004-w2.csv.png", "index.html"}));
  const std::string html = dir.read("plots/index.html");
  for (const char* link : {"src=\"0002-w0.csv.png\"", "src=\"0004-w2.csv.png\"", "(no picture)"})
    EXPECT_NE(html.find(link), std::string::npos) << link;

  const std::string browser = chromium();
  if (browser.empty()) GTEST_SKIP() << "chromium is not installed: the screenshot of index.html is not checked";
  const std::string shot = dir.file("shot.png");
  const std::string command = browser +
                              " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
                              " --disable-component-update --disable-sync --hide-scrollbars --user-data-dir=" +
                              dir.file("profile") + (geteuid() == 0 ? " --no-sandbox" : "") + " --screenshot=" + shot +
                              " --window-size=1600,1400 file://" + dir.file("plots/index.html") + " > " +
                              dir.file("chromium.log") + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << dir.read("chromium.log");
  EXPECT_EQ(pictures_shown(shot), 3) << "pictures in the screenshot " << shot;
}

}  // namespace
}  // namespace kin::test
