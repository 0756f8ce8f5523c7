// A batch on many threads: the pictures, the index and the summary byte for byte those of
// one thread, whatever the files hold (one curve, several, none readable); and a
// folder's conditions reach its files however the folder is named.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "kinetics/curve_fixtures.hpp"
#include "kinetics/kinetics_run.hpp"
#include "reliability/harness.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

// Every file of a folder and its bytes.
std::map<std::string, std::string> contents(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    out[e.path().filename().string()] = file_text(e.path().string());
  return out;
}

TEST(BatchParallel, PicturesIndexAndSummaryAreTheOneJobRunsByteForByte) {
  ScratchDir dir;
  mkdir(dir.file("in").c_str(), 0755);
  // Files of three curves, data files of one and files that give one error row, so that
  // a picture's number depends on what the files before it held.
  for (int i = 0; i < 16; ++i)
    dir.write("in/w" + std::to_string(10 + i) + ".csv", saturation_csv(15, 3, static_cast<unsigned>(i)));
  dir.write("in/w13.csv", "time,C1,C2,C3\n0,100,100,100\n1,abc,90,90\n");
  dir.write("in/w21.csv", "");
  for (const char* name : {"in/w12.dat", "in/w17.dat", "in/w24.dat"})
    dir.write(name, source_file("examples/solkar/SOLKIN.DAT"));
  std::map<std::string, std::string> one;
  for (const char* jobs : {"1", "3", "8"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    std::filesystem::remove_all(dir.file("pics"));
    const KineticsRun r = run_kinetics({"batch", "--model", "solkar", "--columns", "time,C1,C2,C3", "--no-profiles",
                                        "--jobs", jobs, "--plots", "pics", "--out", "s.csv", "in"},
                                       dir.path());
    EXPECT_EQ(r.status, 1) << r.err;  // the two files that are no curves
    std::map<std::string, std::string> files = contents(dir.file("pics"));
    files["s.csv"] = dir.read("s.csv");
    if (one.empty()) {
      one = files;
      EXPECT_GT(one.size(), 30u);
      continue;
    }
    EXPECT_EQ(files.size(), one.size());
    for (const auto& [name, bytes] : one) {
      auto at = files.find(name);
      ASSERT_NE(at, files.end()) << name << " is missing";
      EXPECT_TRUE(at->second == bytes) << name << " differs";
    }
  }
}

TEST(BatchParallel, AFolderGivesItsConditionsToItsFilesHoweverItIsNamed) {
  ScratchDir dir;
  mkdir(dir.file("c").c_str(), 0755);
  // No S0 in the file: it must come from the folder's argument.
  std::string curve = saturation_csv(15, 1, 3);
  curve = curve.substr(curve.find("time,"));
  curve = curve.substr(0, curve.find('\n') + 1) + curve.substr(curve.find("\n0.5") + 1);
  dir.write("c/a.csv", curve);
  const KineticsRun plain =
      run_kinetics({"batch", "--model", "solkar", "--no-profiles", "--time-unit", "h", "c:s0=100"}, dir.path());
  ASSERT_EQ(plain.status, 0) << plain.err;
  for (const char* named : {"c/:s0=100", "c//:s0=100"}) {
    const KineticsRun r =
        run_kinetics({"batch", "--model", "solkar", "--no-profiles", "--time-unit", "h", named}, dir.path());
    EXPECT_EQ(r.status, 0) << named << ": " << r.err;
    EXPECT_EQ(r.out, plain.out) << named;
  }
}

}  // namespace
}  // namespace kin::test
