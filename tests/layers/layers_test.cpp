// The layers depend only downwards: every #include "..." of src/, include/, apps/ and
// examples/ is resolved as the build resolves it, and an include of a layer that its
// file's layer may not use fails the test, naming the file and the line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/program_run.hpp"

namespace kin {
namespace {

namespace fs = std::filesystem;

// What each layer may include besides itself. Siblings (fit and stats, console and
// analysis, programs and cli) do not include each other.
const std::map<std::string, std::set<std::string>>& allowed() {
  static const std::map<std::string, std::set<std::string>> rules = {
      {"records", {}},
      {"objective", {"records"}},
      {"fit", {"records", "objective"}},
      {"stats", {"records", "objective"}},
      {"datafile", {"records", "objective"}},
      {"laws", {"records", "objective", "datafile"}},
      {"analysis", {"records", "objective", "fit", "stats", "datafile", "laws"}},
      {"console", {"records", "objective", "fit", "stats", "datafile"}},
      {"programs", {"records", "objective", "fit", "stats", "datafile", "laws", "console"}},
      {"cli", {"records", "objective", "fit", "stats", "datafile", "laws", "analysis"}},
      {"examples", {"records", "objective", "fit", "stats", "datafile", "laws", "analysis"}},
      {"python", {"records", "objective", "fit", "stats", "datafile", "laws", "analysis", "cli"}},
  };
  return rules;
}

// The layer of a file, by its path relative to the root: src/<layer>/ and its headers
// include/kinetics/<layer>/ (or the layer's umbrella include/kinetics/<layer>.hpp),
// apps/programs/console/, apps/programs/, apps/kinetics/ (the command), apps/python/ (the
// Python module over the command's library) and examples/.
std::string layer_of(const std::string& path) {
  std::smatch m;
  if (std::regex_match(path, m, std::regex("src/([a-z]+)/.*"))) return m[1];
  if (std::regex_match(path, m, std::regex("include/kinetics/([a-z]+)(/.*|\\.hpp)"))) return m[1];
  if (path.rfind("apps/programs/console/", 0) == 0) return "console";
  if (path.rfind("apps/programs/", 0) == 0) return "programs";
  if (path.rfind("apps/kinetics/", 0) == 0) return "cli";
  if (path.rfind("apps/python/", 0) == 0) return "python";
  if (path.rfind("examples/", 0) == 0) return "examples";
  return "";
}

// The file an include names, relative to the root, tried where the build looks: the
// public headers, the including file's folder, then each front end's own folder. A
// "kinetics/..." include that names no file still belongs to its layer.
std::string resolve(const fs::path& root, const std::string& file, const std::string& text) {
  const fs::path here = fs::path(file).parent_path();
  for (const fs::path& base : {fs::path("include"), here, fs::path("apps/kinetics"), fs::path("apps/programs")})
    if (fs::exists(root / base / text)) return (base / text).lexically_normal().generic_string();
  if (text.rfind("kinetics/", 0) == 0) return "include/" + text;
  return "";
}

std::vector<std::string> violations(const fs::path& root) {
  std::vector<std::string> found;
  const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
  for (const char* top : {"src", "include", "apps", "examples"}) {
    if (!fs::exists(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".h")) continue;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      const std::string from = layer_of(file);
      if (from.empty()) continue;
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        std::smatch m;
        if (!std::regex_search(line, m, include_line)) continue;
        const std::string target = resolve(root, file, m[1]);
        const std::string where = file + ":" + std::to_string(number) + ": the " + from + " layer includes " +
                                  std::string(m[1]);
        // A library's sources are reached only through its headers under include/.
        if (target.rfind("src/", 0) == 0 && from != layer_of(target)) {
          found.push_back(where + ", a source file of the " + layer_of(target) + " layer");
          continue;
        }
        const std::string to = layer_of(target);
        if (to.empty() || to == from) continue;
        const auto rule = allowed().find(from);
        if (rule == allowed().end() || !rule->second.count(to))
          found.push_back(where + " of the " + to + " layer");
      }
    }
  }
  return found;
}

TEST(Layers, NoLayerIncludesOneAboveOrBesideIt) {
  const std::vector<std::string> found = violations(KIN_SOURCE_DIR);
  std::string listing;
  for (const std::string& v : found) listing += v + "\n";
  EXPECT_TRUE(found.empty()) << listing;
}

TEST(Layers, AnUpwardIncludeIsNamedWithItsFileAndLine) {
  test::ScratchDir dir;
  for (const char* folder : {"include/kinetics/records", "src/records", "apps/programs/console", "apps/kinetics/batch"})
    fs::create_directories(fs::path(dir.path()) / folder);
  dir.write("include/kinetics/records/a.hpp",
            "#pragma once\n#include \"kinetics/records/b.hpp\"\n#include \"kinetics/analysis/fit.hpp\"\n");
  dir.write("include/kinetics/records/b.hpp", "#pragma once\n");
  dir.write("src/records/a.cpp", "#include \"kinetics/records/a.hpp\"\n");
  dir.write("apps/programs/console/pause.hpp", "#pragma once\n");
  dir.write("apps/kinetics/batch/c.cpp",
            "#include <vector>\n#include \"console/pause.hpp\"\n#include \"kinetics/fit.hpp\"\n"
            "#include \"../../../src/records/a.cpp\"\n");
  const std::vector<std::string> found = violations(dir.path());
  const std::set<std::string> named(found.begin(), found.end());
  EXPECT_EQ(named, (std::set<std::string>{
                       "include/kinetics/records/a.hpp:3: the records layer includes kinetics/analysis/fit.hpp "
                       "of the analysis layer",
                       "apps/kinetics/batch/c.cpp:2: the cli layer includes console/pause.hpp of the console layer",
                       "apps/kinetics/batch/c.cpp:4: the cli layer includes ../../../src/records/a.cpp, a source "
                       "file of the records layer",
                   }));
}

}  // namespace
}  // namespace kin
