// batch --plots: one PNG per curve and an index.html that a browser shows from file://,
// with every curve's picture (headless Chromium takes the screenshot).

#include <gtest/gtest.h>
#include <cairo.h>
#include <sys/stat.h>

#include <cstdlib>

#include <fmt/format.h>
#include <algorithm>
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

struct Shot {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface{nullptr, cairo_surface_destroy};
  int w = 0, h = 0, stride = 0;
  const unsigned char* data = nullptr;
  explicit Shot(const std::string& png) {
    surface.reset(cairo_image_surface_create_from_png(png.c_str()));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return;
    cairo_surface_flush(surface.get());
    w = cairo_image_surface_get_width(surface.get());
    h = cairo_image_surface_get_height(surface.get());
    stride = cairo_image_surface_get_stride(surface.get());
    data = cairo_image_surface_get_data(surface.get());
  }
  uint32_t at(int x, int y) const { return reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride)[x]; }
};

bool near(uint32_t pixel, int r, int g, int b) {
  return std::abs(static_cast<int>((pixel >> 16) & 255) - r) < 6 && std::abs(static_cast<int>((pixel >> 8) & 255) - g) < 6 &&
         std::abs(static_cast<int>(pixel & 255) - b) < 6;
}

// The verdict cells on screen in the row of pixels that holds the most: runs of a
// verdict's background colour (green, amber or red) across the row, the gaps of the
// letters inside a cell (narrower than a cell of another column) bridged.
int verdict_cells_shown(const Shot& s) {
  constexpr int LETTER_GAP = 20;
  int most = 0;
  for (int y = 0; y < s.h; ++y) {
    int runs = 0, last = -1000;
    for (int x = 0; x < s.w; ++x) {
      const uint32_t p = s.at(x, y);
      if (!(near(p, 0xc8, 0xec, 0xc8) || near(p, 0xf7, 0xe3, 0xa8) || near(p, 0xf4, 0xc0, 0xc0))) continue;
      if (x - last > LETTER_GAP) ++runs;
      last = x;
    }
    most = std::max(most, runs);
  }
  return most;
}

// The pictures in the screenshot, counted by the first curve's colour: the index shows
// each picture 114 pixels high, one above the other, and the colour lies within the
// picture's panels, so a row of that colour more than 95 rows below the first row of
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
    if (hits > 0 && y - first > 95) {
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
  // A laptop's window: the table, its last verdict column among them, fits or scrolls in
  // its own box, and the page does not scroll sideways.
  const std::string command = browser +
                              " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
                              " --disable-component-update --disable-sync --hide-scrollbars --user-data-dir=" +
                              dir.file("profile") + (geteuid() == 0 ? " --no-sandbox" : "") + " --screenshot=" + shot +
                              " --window-size=1366,768 file://" + dir.file("plots/index.html") + " > " +
                              dir.file("chromium.log") + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << dir.read("chromium.log");
  EXPECT_EQ(pictures_shown(shot), 3) << "pictures in the screenshot " << shot;
  // solkar has two parameters: both verdict columns on screen.
  EXPECT_EQ(verdict_cells_shown(Shot(shot)), 2) << "verdict columns in the screenshot " << shot;
}

TEST(BatchPlots, IndexNumbersAtFourDigitsAndPicturesLinkToTheirFullSize) {
  ScratchDir dir;
  dir.write("w.csv", saturation_csv(20, 1, 10));
  const KineticsRun r = run_kinetics({"batch", "--model", "solkar", "--out", "s.csv", "--plots", "plots", "w.csv"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string html = dir.read("plots/index.html");
  EXPECT_NE(html.find("<a href=\"0001-w.csv.png\"><img src=\"0001-w.csv.png\""), std::string::npos) << html;
  // The summary's first number of the row (KS) shortened to four digits in the page.
  const std::string summary = dir.read("s.csv");
  const size_t row = summary.find("\nw.csv,");
  ASSERT_NE(row, std::string::npos);
  std::vector<std::string> cells;
  std::string cell;
  for (char ch : summary.substr(row + 1)) {
    if (ch == ',' || ch == '\n') {
      cells.push_back(cell);
      cell.clear();
      if (ch == '\n') break;
    } else {
      cell += ch;
    }
  }
  ASSERT_GT(cells.size(), 6u);
  const std::string ks = fmt::format("{:.4g}", std::stod(cells[5]));
  EXPECT_NE(html.find("<td>" + ks + "</td>"), std::string::npos) << ks << "\n" << html;
  EXPECT_EQ(html.find("<td>" + cells[5] + "</td>"), std::string::npos) << "all digits of " << cells[5];
}

}  // namespace
}  // namespace kin::test
