// The layers depend only downwards: every #include "..." of core/, models/, programs/,
// cli/, include/ and examples/ is read, and an include of a layer that its file's layer
// may not use fails the test, naming the file and the line.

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
      {"model", {"records"}},
      {"fit", {"records", "model"}},
      {"stats", {"records", "model"}},
      {"datafile", {"records", "model"}},
      {"models", {"records", "model", "datafile"}},
      {"analysis", {"records", "model", "fit", "stats", "datafile", "models"}},
      {"console", {"records", "model", "fit", "stats", "datafile"}},
      {"programs", {"records", "model", "fit", "stats", "datafile", "models", "console"}},
      {"cli", {"records", "model", "fit", "stats", "datafile", "models", "analysis"}},
      {"examples", {"records", "model", "fit", "stats", "datafile", "models", "analysis"}},
  };
  return rules;
}

// The layer of a path relative to the root (a file, or the text of an include): core/<layer>/...,
// models/, programs/, cli/, examples/, and the public headers kinetics/<layer>.hpp (as a
// file, include/kinetics/<layer>.hpp). Empty for anything else.
std::string layer_of(std::string path) {
  if (path.rfind("include/", 0) == 0) path = path.substr(8);
  std::smatch m;
  if (std::regex_match(path, m, std::regex("core/([a-z]+)/.*"))) return m[1];
  if (std::regex_match(path, m, std::regex("kinetics/([a-z]+)\\.hpp"))) return m[1];
  for (const char* top : {"models", "programs", "cli", "examples"})
    if (path.rfind(std::string(top) + "/", 0) == 0) return top;
  return "";
}

std::vector<std::string> violations(const fs::path& root) {
  std::vector<std::string> found;
  const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
  for (const char* top : {"core", "models", "programs", "cli", "include", "examples"}) {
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
        const std::string to = layer_of(m[1]);
        if (to.empty() || to == from) continue;
        const auto rule = allowed().find(from);
        if (rule == allowed().end() || !rule->second.count(to))
          found.push_back(file + ":" + std::to_string(number) + ": the " + from + " layer includes " +
                          std::string(m[1]) + " of the " + to + " layer");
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
  fs::create_directories(fs::path(dir.path()) / "core/records");
  fs::create_directories(fs::path(dir.path()) / "cli");
  dir.write("core/records/a.hpp", "#pragma once\n#include \"core/records/b.hpp\"\n#include \"core/console/pause.hpp\"\n");
  dir.write("cli/c.cpp", "#include <vector>\n#include \"kinetics/console.hpp\"\n#include \"kinetics/fit.hpp\"\n");
  const std::vector<std::string> found = violations(dir.path());
  ASSERT_EQ(found.size(), 2u);
  std::set<std::string> named(found.begin(), found.end());
  EXPECT_TRUE(named.count("core/records/a.hpp:3: the records layer includes core/console/pause.hpp of the console layer"));
  EXPECT_TRUE(named.count("cli/c.cpp:2: the cli layer includes kinetics/console.hpp of the console layer"));
}

}  // namespace
}  // namespace kin
