// The README's job array, run by a real batch scheduler: a one-node Slurm cluster of the
// test's own fits the slices of a folder of curves as `sbatch --array=1-4` tasks, and
// `kinetics merge` of the four parts is the unsliced run's summary, byte for byte. Skipped,
// with the reason, where the scheduler cannot be started here (not root, not installed).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <thread>

#include "kinetics/kinetics_run.hpp"
#include "kinetics/slurm_cluster.hpp"
#include "reliability/harness.hpp"

namespace kin::test {
namespace {

int rows_of(const std::string& csv) { return static_cast<int>(std::count(csv.begin(), csv.end(), '\n')) - 1; }

TEST(SlurmArray, FourSlicesMergedAreTheUnslicedSummary) {
  ScratchDir dir;
  mkdir(dir.file("curves").c_str(), 0755);
  for (int i = 0; i < 11; ++i)
    dir.write("curves/well" + std::to_string(i) + ".csv", saturation_csv(20, 2, static_cast<unsigned>(40 + i)));
  dir.write("curves/notes.txt", "not a curve: a failed row, in its slice\n");

  OneNodeCluster cluster(dir.path());
  if (const std::string why = cluster.start(); !why.empty()) GTEST_SKIP() << "no Slurm cluster here: " << why;

  // The README's script, with four tasks.
  const int cpus = std::min(2u, std::max(1u, std::thread::hardware_concurrency()));
  dir.write("slices.sh", "#!/bin/sh\n#SBATCH --array=1-4 --cpus-per-task=" + std::to_string(cpus) + "\n" +
                             "exec " + std::string(KIN_BIN_DIR) +
                             "/kinetics batch --model solkar --columns time,C1,C2 --jobs \"$SLURM_CPUS_PER_TASK\" \\\n"
                             "  --shard \"$SLURM_ARRAY_TASK_ID/4\" --out \"part$SLURM_ARRAY_TASK_ID.csv\" curves/\n");
  const Ran job = run_until({cluster.tool("sbatch"), "--parsable", "--chdir=" + dir.path(),
                             "--output=" + dir.file("task-%a.out"), dir.file("slices.sh")},
                            dir.file("sbatch.out"), std::chrono::seconds(20));
  ASSERT_EQ(job.status, 0) << "sbatch: " << job.out << cluster.logs();
  const std::string id = job.out.substr(0, job.out.find_first_of(";\n"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!cluster.queue_empty(id)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the array job did not end within 60 s\n" << cluster.logs();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (int k = 1; k <= 4; ++k)
    ASSERT_TRUE(dir.exists("part" + std::to_string(k) + ".csv")) << "task " << k << ": " << dir.read("task-" + std::to_string(k) + ".out")
                                                                 << cluster.logs();
  cluster.stop();

  const KineticsRun merged = run_kinetics({"merge", "--out", "summary.csv", "part3.csv", "part1.csv", "part4.csv", "part2.csv"},
                                          dir.path());
  ASSERT_EQ(merged.status, 0) << merged.err;
  const KineticsRun whole = run_kinetics({"batch", "--model", "solkar", "--columns", "time,C1,C2", "--out", "whole.csv", "curves/"},
                                         dir.path());
  EXPECT_EQ(whole.status, 1) << whole.err;  // the row of notes.txt
  const std::string summary = dir.read("whole.csv");
  EXPECT_EQ(rows_of(summary), 23);
  EXPECT_EQ(dir.read("summary.csv"), summary);
  // Twelve files in four slices of three: each task fitted its own share.
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(rows_of(dir.read("part" + std::to_string(k) + ".csv")), k == 1 ? 5 : 6) << k;
}

}  // namespace
}  // namespace kin::test
