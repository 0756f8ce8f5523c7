// Every output of every subcommand on a machine that will not take it: standard output
// on a full disk, past a file size limit or closed; a picture folder that fills up. The
// run says so with status 2, and what the user had is left as it was.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kinetics/curve_fixtures.hpp"
#include "kinetics/kinetics_run.hpp"
#include "reliability/harness.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

enum class Sink { full_disk, size_limit, closed };

// Runs kinetics in `dir` with standard output on `sink`; returns the status and stderr.
KineticsRun run_into(Sink sink, const std::vector<std::string>& args, const std::string& dir) {
  const std::string err = dir + "/.stderr";
  int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  KineticsRun r;
  if (sink == Sink::closed) {
    const std::string binary = std::string(KIN_BIN_DIR) + "/kinetics";
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      dup2(err_fd, 2);
      close(1);
      std::vector<char*> argv{const_cast<char*>(binary.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
    r.status = wait_status(pid);
  } else if (sink == Sink::full_disk) {
    r.status = wait_status(start_kinetics(args, dir, "/dev/full", err_fd));
  } else {
    FileSizeLimit limit(0);
    r.status = wait_status(start_kinetics(args, dir, dir + "/.stdout", err_fd));
  }
  close(err_fd);
  r.err = file_text(err);
  unlink(err.c_str());
  unlink((dir + "/.stdout").c_str());
  return r;
}

TEST(FailedWrites, StandardOutputThatCannotBeWrittenIsStatusTwo) {
  const std::vector<std::vector<std::string>> commands = {
      {"fit", "--model", "solkar", "a.csv"},
      {"fit", "--model", "solkar", "--json", "-", "a.csv"},
      {"compare", "a.csv"},
      {"compare", "--json", "-", "a.csv"},
      {"models"},
      {"batch", "--model", "solkar", "a.csv"},
      {"export", "SOLKIN.DAT"},
      {"merge", "part.csv"},
  };
  for (Sink sink : {Sink::full_disk, Sink::size_limit, Sink::closed}) {
    for (const std::vector<std::string>& args : commands) {
      SCOPED_TRACE(args[0] + " " + args.back() + " sink " + std::to_string(static_cast<int>(sink)));
      ScratchDir dir;
      dir.write("a.csv", kSmallCurve);
      dir.write("SOLKIN.DAT", source_file("examples/solkar/SOLKIN.DAT"));
      dir.write("part.csv", run_kinetics({"batch", "--model", "solkar", "a.csv"}, dir.path()).out);
      const KineticsRun r = run_into(sink, args, dir.path());
      EXPECT_EQ(r.status, 2) << r.err;
      // Under a limit of 0 bytes standard error is a file that cannot take a byte either.
      if (sink != Sink::size_limit) {
        EXPECT_NE(r.err.find("standard output"), std::string::npos) << r.err;
      }
      EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"SOLKIN.DAT", "a.csv", "part.csv"}));
    }
  }
}

}  // namespace
}  // namespace kin::test

namespace kin::test {
namespace {

// A picture that cannot be written ends the batch as status 2 documents: no summary
// written (the old one stays), no index, none of this run's pictures left.
TEST(FailedWrites, APictureThatCannotBeWrittenLeavesTheOldSummary) {
  ScratchDir dir;
  dir.write("a.csv", kSmallCurve);
  dir.write("b.csv", kSmallCurve);
  dir.write("s.csv", "the summary of yesterday\n");
  KineticsRun r;
  {
    // Larger than the summary, smaller than a picture.
    FileSizeLimit limit(6000);
    ASSERT_TRUE(limit.active());
    r = run_kinetics({"batch", "--model", "solkar", "--plots", "pics", "--out", "s.csv", "a.csv", "b.csv"},
                     dir.path());
  }
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("cannot write the picture"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no summary written"), std::string::npos) << r.err;
  EXPECT_EQ(dir.read("s.csv"), "the summary of yesterday\n");
  EXPECT_EQ(listing(dir.file("pics")), std::vector<std::string>{});
}

// The summary goes out in parts while the curves are fitted: one that stops fitting in
// the middle (a file size limit) is status 2, the old summary left and no temporary file.
TEST(FailedWrites, ASummaryCutOffWhileItIsWrittenLeavesTheOldOne) {
  ScratchDir dir;
  mkdir(dir.file("in").c_str(), 0755);
  // About 300 rows of some 300 bytes: more than one part of the summary.
  for (int i = 0; i < 100; ++i) dir.write("in/w" + std::to_string(100 + i) + ".csv", saturation_csv(8, 3, i));
  dir.write("s.csv", "the summary of yesterday\n");
  KineticsRun r;
  {
    FileSizeLimit limit(70000);
    ASSERT_TRUE(limit.active());
    r = run_kinetics({"batch", "--model", "solkar", "--columns", "time,C1,C2,C3", "--no-profiles", "--jobs", "4",
                      "--out", "s.csv", "in"},
                     dir.path());
  }
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("cannot write the summary file \"s.csv\""), std::string::npos) << r.err;
  EXPECT_EQ(dir.read("s.csv"), "the summary of yesterday\n");
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"in", "s.csv"}));
  // Without the limit, the same summary as on standard output.
  const KineticsRun whole = run_kinetics(
      {"batch", "--model", "solkar", "--columns", "time,C1,C2,C3", "--no-profiles", "--out", "s.csv", "in"}, dir.path());
  const KineticsRun shown =
      run_kinetics({"batch", "--model", "solkar", "--columns", "time,C1,C2,C3", "--no-profiles", "in"}, dir.path());
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_GT(dir.read("s.csv").size(), 70000u);
  EXPECT_EQ(dir.read("s.csv"), shown.out);
}

}  // namespace
}  // namespace kin::test
