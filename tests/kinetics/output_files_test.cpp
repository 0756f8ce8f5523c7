// The command's output files are replaced whole or not at all: a file that cannot be
// written is reported with status 2, the old file stays as it was and no temporary file
// is left beside it.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "kinetics/curve_fixtures.hpp"
#include "support/command_run.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

size_t entries(const ScratchDir& dir) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++count;
  return count;
}

TEST(OutputFiles, AFolderThatIsNotThereIsReported) {
  ScratchDir dir;
  dir.write("a.csv", kSmallCurve);
  CommandResult run =
      run_command("kinetics", {"fit", "--model", "solkar", "--json", "no/such/r.json", "a.csv"}, dir.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "kinetics: cannot create the JSON file \"no/such/r.json\" (no such file or directory)\n");
  EXPECT_EQ(run.out, "");
}

TEST(OutputFiles, AFullDiskLeavesTheOldFiles) {
  ScratchDir dir;
  dir.write("a.csv", kSmallCurve);
  dir.write("r.json", "old json\n");
  dir.write("r.txt", "old report\n");
  for (const char* option : {"--json", "--report"}) {
    FileSizeLimit limit(40);
    ASSERT_TRUE(limit.active());
    std::string target = std::string(option) == "--json" ? "r.json" : "r.txt";
    CommandResult run = run_command("kinetics", {"fit", "--model", "solkar", option, target, "a.csv"}, dir.path());
    EXPECT_EQ(run.status, 2) << option;
    EXPECT_NE(run.err.find("cannot write the"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << option;
  }
  EXPECT_EQ(dir.read("r.json"), "old json\n");
  EXPECT_EQ(dir.read("r.txt"), "old report\n");
  EXPECT_EQ(entries(dir), 3u);  // no temporary file left
}

TEST(OutputFiles, JsonOnStandardOutputComesAlone) {
  ScratchDir dir;
  dir.write("a.csv", kSmallCurve);
  CommandResult run = run_command("kinetics", {"fit", "--model", "solkar", "--json", "-", "a.csv"}, dir.path());
  ASSERT_NE(run.status, 2) << run.err;
  nlohmann::json j = nlohmann::json::parse(run.out);  // throws if the report were mixed in
  EXPECT_EQ(j["model"], "solkar");
  EXPECT_EQ(j["file"], "a.csv");
  EXPECT_EQ(entries(dir), 1u);
}

}  // namespace
}  // namespace kin::test
