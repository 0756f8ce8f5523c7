// Inputs that are not the plain files they are named as: a folder, a pipe nobody writes
// to, a device of endless zeros, a part of a summary cut short or repeated; and outputs
// that would replace what the user has. Each is refused with status 2 in moments.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include "kinetics/curve_fixtures.hpp"
#include "kinetics/kinetics_run.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

using Clock = std::chrono::steady_clock;

// Every reader of the command on a folder, a FIFO and /dev/zero.
TEST(SpecialFiles, EveryReaderRefusesWhatIsNoFile) {
  const std::vector<std::vector<std::string>> readers = {
      {"merge", "@"},
      {"plot", "--model", "solkar", "a.csv", "--out", "p.png", "--from-report", "@"},
      {"plot", "--model", "solkar", "a.csv", "--out", "p.png", "--compare-report", "@"},
      {"fit", "--model", "solkar", "@"},
  };
  for (const char* special : {"folder", "fifo", "/dev/zero"}) {
    for (std::vector<std::string> args : readers) {
      SCOPED_TRACE(args[0] + " " + args[args.size() - 2] + " " + special);
      ScratchDir dir;
      dir.write("a.csv", kSmallCurve);
      mkdir(dir.file("folder").c_str(), 0755);
      mkfifo(dir.file("fifo").c_str(), 0644);
      for (std::string& a : args)
        if (a == "@") a = special;
      const Clock::time_point start = Clock::now();
      const KineticsRun r = run_kinetics(args, dir.path(), [](pid_t pid) {
        // A reader that waits for ever is ended, and fails the case below.
        for (int i = 0; i < 100; ++i) {
          siginfo_t info{};
          if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return;
          usleep(50000);
        }
        kill(pid, SIGKILL);
      });
      EXPECT_EQ(r.status, 2) << r.err;
      EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
      EXPECT_NE(r.err.find(special), std::string::npos) << r.err;
      EXPECT_FALSE(dir.exists("p.png"));
    }
  }
}

// Parts that a merge must not join: each refused, naming the part and the line.
TEST(SpecialFiles, MergeRefusesDamagedParts) {
  ScratchDir dir;
  dir.write("a.csv", kSmallCurve);
  dir.write("b.csv", kSmallCurve);
  const std::string part = run_kinetics({"batch", "--model", "solkar", "a.csv", "b.csv"}, dir.path()).out;
  const size_t second_row = part.find('\n', part.find('\n') + 1) + 1;
  ASSERT_NE(second_row, std::string::npos);
  const std::string header = part.substr(0, part.find('\n') + 1);
  const std::string row_a = part.substr(header.size(), second_row - header.size());
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  std::string interrupted = row_a;
  interrupted.replace(interrupted.find(",converged,"), 11, ",interrupted,");
  const std::vector<Case> cases = {
      {"a torn last row", part.substr(0, part.size() - 9), "part.csv:3: its last row is torn"},
      {"no line end at all", part.substr(0, part.size() - 1), "part.csv:3: its last row is torn"},
      {"a row twice", part + row_a, "part.csv:4:1: the curve \"a.csv\" has a row already (line 2)"},
      {"an interrupted run", header + interrupted, "part.csv:2: the summary of an interrupted run: 1 curves"},
      {"an open quote", part + "\"x,y\n", "part.csv:4: its last row is torn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("part.csv", c.text);
    const KineticsRun r = run_kinetics({"merge", "part.csv"}, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  dir.write("part.csv", part);
  EXPECT_EQ(run_kinetics({"merge", "part.csv"}, dir.path()).out, part) << "the whole part merges";
  std::string crs = part;
  for (size_t at = 0; (at = crs.find('\n', at)) != std::string::npos; at += 3) crs.replace(at, 1, "\r\r\n");
  dir.write("part.csv", crs);
  EXPECT_EQ(run_kinetics({"merge", "part.csv"}, dir.path()).out, part) << "CRs before the line ends are no cells";
}

// plot replaces nothing it was not asked to, and never its own input.
TEST(SpecialFiles, PlotLeavesExistingFilesAndInputs) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string kept;  // a file whose content must stay
    int status;
  };
  const std::vector<Case> cases = {
      {"the default name taken", {"a.csv"}, "a.png", 2},
      {"the default name with --force", {"a.csv", "--force"}, "", 0},
      {"a CSV named .png", {"curve.png"}, "curve.png", 2},
      {"a CSV named .png, --force", {"curve.png", "--force"}, "curve.png", 2},
      {"--out naming the input", {"curve.png", "--out", "curve.png"}, "curve.png", 2},
      {"--out naming the input by a link", {"curve.png", "--out", "link.png"}, "curve.png", 2},
      {"--out naming the report", {"a.csv", "--compare-report", "SOLKOUT.png", "--out", "./SOLKOUT.png"},
       "SOLKOUT.png", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("a.csv", kSmallCurve);
    dir.write("a.png", "the user's picture");
    dir.write("curve.png", kSmallCurve);
    dir.write("SOLKOUT.png", "a report");
    symlink("curve.png", dir.file("link.png").c_str());
    std::vector<std::string> args = {"plot", "--model", "solkar"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const KineticsRun r = run_kinetics(args, dir.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    if (!c.kept.empty()) {
      EXPECT_EQ(dir.read(c.kept), c.kept == "a.png" ? "the user's picture" : c.kept == "curve.png" ? kSmallCurve : "a report");
    }
  }
}

}  // namespace
}  // namespace kin::test
