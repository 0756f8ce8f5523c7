// The analysis library's side of bench/companion_bench.py: the curve files of one folder
// read once, then one timed pass of fits over all of them per request on standard input
// ("plain", or "full" with profile intervals), as `kinetics batch` fits them (the
// programs' simplex left out). Each pass answers its seconds per curve, then the number
// of curves and per curve "index rss lower upper ..." (every parameter's ends, "open"
// for an open end), for the caller to hold against the other sides.
//
// Usage: kin_library_passes MODEL FOLDER

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "kinetics/analysis.hpp"

namespace ka = kin::analysis;
namespace fs = std::filesystem;

namespace {

// A file the benchmark wrote: "# s0 = V" and "# x0 = V" lines, a header, rows "t,c".
bool read_curve(const fs::path& path, ka::Curve& c) {
  std::ifstream in(path);
  std::string line;
  bool header = false;
  while (std::getline(in, line)) {
    if (line.rfind("# s0 = ", 0) == 0) c.s0 = std::stod(line.substr(7));
    if (line.rfind("# x0 = ", 0) == 0) c.second = std::stod(line.substr(7));
    if (line.empty() || line[0] == '#') continue;
    if (!header) {
      header = true;
      continue;
    }
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos) return false;
    c.t.push_back(std::stod(line.substr(0, comma)));
    c.c.push_back(std::stod(line.substr(comma + 1)));
  }
  c.label = path.filename().string();
  return c.s0 > 0 && !c.t.empty();
}

std::string end_text(const std::optional<double>& v) {
  if (!v) return "open";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", *v);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || !ka::find_model(argv[1])) {
    std::fprintf(stderr, "usage: kin_library_passes MODEL FOLDER\n");
    return 2;
  }
  const ka::ModelInfo* model = ka::find_model(argv[1]);
  std::vector<fs::path> paths;
  for (const auto& e : fs::directory_iterator(argv[2]))
    if (e.is_regular_file()) paths.push_back(e.path());
  std::sort(paths.begin(), paths.end());
  std::vector<ka::Curve> curves(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (!read_curve(paths[i], curves[i])) {
      std::fprintf(stderr, "%s: not a curve\n", paths[i].c_str());
      return 2;
    }
  std::vector<ka::Result> results(curves.size());
  for (std::string request; std::getline(std::cin, request);) {
    ka::Options o;
    o.programs_result = false;
    o.diagnostics = false;  // as a batch without --diagnostics or --plots
    o.rsscrit_intervals = false;
    o.profiles = request == "full";
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < curves.size(); ++i) {
      ka::Problem pb;
      pb.model = model;
      pb.curves.push_back(curves[i]);
      results[i] = ka::analyse(pb, o);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%.9g\n%zu\n", seconds / static_cast<double>(curves.size()), curves.size());
    for (std::size_t i = 0; i < curves.size(); ++i) {
      const std::string& name = curves[i].label;  // c0123.csv
      std::printf("%s %.17g", name.substr(1, 4).c_str(), results[i].rss);
      for (const ka::ParameterResult& p : results[i].parameters)
        std::printf(" %s %s", end_text(p.profile.lower).c_str(), end_text(p.profile.upper).c_str());
      std::printf("\n");
    }
    std::fflush(stdout);
  }
  return 0;
}
