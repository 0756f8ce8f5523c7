// kinetics batch and merge: the same rows for any number of threads and for shards joined
// again, error rows that do not stop the batch, refusals that write nothing, a progress
// bar on a terminal only, and an interrupted batch that leaves a whole summary.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <algorithm>
#include <thread>

#include "batch/batch_table.hpp"
#include "kinetics/kinetics_run.hpp"
#include "reliability/harness.hpp"

namespace kin::test {
namespace {

using namespace std::chrono_literals;


std::vector<std::string> batch_args(std::vector<std::string> extra) {
  std::vector<std::string> a = {"batch", "--model", "solkar", "--columns", "time,C1,C2,C3"};
  a.insert(a.end(), extra.begin(), extra.end());
  return a;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every row has the header's cells; returns the rows' (file, column) in order.
std::vector<std::string> checked_rows(const std::string& csv) {
  const std::vector<std::string> lines = lines_of(csv);
  EXPECT_FALSE(lines.empty());
  if (lines.empty()) return {};
  std::vector<std::string> cells;
  cli::parse_csv_record(lines[0], cells);
  const size_t width = cells.size();
  EXPECT_EQ(lines[0].rfind("file,column,model,n,termination,KS,KS_se,KS_lower,KS_upper,KS_verdict,Umax,", 0), 0u);
  std::vector<std::string> keys;
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_TRUE(cli::parse_csv_record(lines[i], cells)) << lines[i];
    EXPECT_EQ(cells.size(), width) << lines[i];
    if (cells.size() > 1) keys.push_back(cells[0] + ":" + cells[1]);
  }
  EXPECT_TRUE(csv.empty() || csv.back() == '\n') << "a torn last row";
  return keys;
}

// Fourteen data files of three curves each, and files that are not data: 42 curves and
// three error rows.
class Batch : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(dir.file("curves").c_str(), 0755);
    for (int i = 0; i < 13; ++i)
      dir.write("curves/well" + std::to_string(i) + ".csv", saturation_csv(20, 3, static_cast<unsigned>(i)));
    dir.write("curves/notes.txt", "plate layout: see the lab book\n");
    dir.write("curves/empty.csv", "");
    dir.write("curves/ragged.csv", "time,C1,C2,C3\n0,100,100,100\n1,90,91\n2,80,81,82\n");
    // A name that must be quoted in a CSV cell.
    dir.write("curves/z \"odd\", name.csv", saturation_csv(20, 3, 99));
  }
  ScratchDir dir;
};

TEST_F(Batch, RowsAreTheSameForAnyJobsAndForFourShardsMergedWithGnuParallel) {
  const KineticsRun one = run_kinetics(batch_args({"--jobs", "1", "--out", "one.csv", "curves"}), dir.path());
  const KineticsRun eight = run_kinetics(batch_args({"--jobs", "8", "--out", "eight.csv", "curves"}), dir.path());
  EXPECT_EQ(one.status, 1) << one.err;  // the three files that are not data
  EXPECT_EQ(eight.status, one.status);
  const std::string csv = dir.read("one.csv");
  EXPECT_EQ(dir.read("eight.csv"), csv);
  EXPECT_EQ(run_kinetics(batch_args({"curves"}), dir.path()).out, csv) << "standard output without --out";
  const std::vector<std::string> keys = checked_rows(csv);
  ASSERT_EQ(keys.size(), 45u);
  EXPECT_EQ(keys.back(), "curves/z \"odd\", name.csv:C3");
  EXPECT_EQ(keys.front(), "curves/empty.csv:");
  EXPECT_EQ(keys[3], "curves/well0.csv:C1");
  EXPECT_EQ(keys[5], "curves/well0.csv:C3");
  EXPECT_EQ(keys[6], "curves/well1.csv:C1");
  EXPECT_EQ(keys[9], "curves/well10.csv:C1");  // byte order of the paths
  for (const std::string bad : {"empty.csv", "notes.txt", "ragged.csv"})
    EXPECT_NE(csv.find("curves/" + bad + ",,solkar,,failed,"), std::string::npos) << bad << "\n" << csv;

  const std::string kinetics = std::string(KIN_BIN_DIR) + "/kinetics";
  const std::string command = "cd " + dir.path() + " && parallel " + kinetics +
                              " batch --model solkar --columns time,C1,C2,C3 --jobs 2 --shard {}/4 --out part{}.csv"
                              " curves ::: 1 2 3 4 > /dev/null 2>&1; " +
                              kinetics + " merge --out merged.csv part4.csv part2.csv part3.csv part1.csv";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(dir.read("merged.csv"), csv);
  EXPECT_EQ(run_kinetics({"merge", "part1.csv", "part2.csv", "part3.csv", "part4.csv"}, dir.path()).out, csv);
  EXPECT_NE(dir.read("part1.csv"), csv);

  // More slices than files: a slice without files writes the header alone, and the merge
  // takes it like any other part.
  const KineticsRun empty = run_kinetics(batch_args({"--shard", "20/20", "--out", "part20.csv", "curves"}), dir.path());
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_NE(empty.err.find("shard 20/20 has no files (17 in all)"), std::string::npos) << empty.err;
  EXPECT_EQ(dir.read("part20.csv"), lines_of(csv)[0] + "\n");
  ASSERT_EQ(run_kinetics({"merge", "--out", "merged.csv", "part20.csv", "part1.csv", "part2.csv", "part3.csv",
                          "part4.csv"},
                         dir.path())
                .status,
            0);
  EXPECT_EQ(dir.read("merged.csv"), csv);
}

TEST_F(Batch, RefusalsWriteNothingAndLeaveTheOldSummary) {
  dir.write("old.csv", "the summary of yesterday\n");
  mkdir(dir.file("junk").c_str(), 0755);
  dir.write("junk/notes.txt", "no numbers here\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--shard", "0/4", "curves"}, "--shard 0/4: K must be from 1 to 4"},
      {{"--shard", "5/4", "curves"}, "--shard 5/4: K must be from 1 to 4"},
      {{"--shard", "two/4", "curves"}, "'two' is not a whole number"},
      {{"--shard", "3", "curves"}, "--shard takes K/N"},
      {{"junk"}, "nothing could be read"},
      {{"nowhere"}, "nothing could be read"},
  };
  // A summary that could not be written is said before any curve is fitted.
  for (const std::vector<std::string>& out : std::vector<std::vector<std::string>>{
           {"--out", "no/such/folder/s.csv"}, {"--out", "curves"}}) {
    std::vector<std::string> args = out;
    args.push_back("curves");
    const KineticsRun r = run_kinetics(batch_args(args), dir.path());
    EXPECT_EQ(r.status, 2) << out[1];
    EXPECT_NE(r.err.find(out[1] + ": "), std::string::npos) << r.err;
  }
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"--out", "old.csv"});
    const KineticsRun r = run_kinetics(batch_args(args), dir.path());
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(dir.read("old.csv"), "the summary of yesterday\n") << c.message;
  }
  const KineticsRun bad_model = run_kinetics({"batch", "--model", "nosuch", "curves"}, dir.path());
  EXPECT_EQ(bad_model.status, 2);
  EXPECT_TRUE(bad_model.out.empty());
  // A folder that holds only files that are not data also says why each one fails.
  const KineticsRun junk = run_kinetics(batch_args({"junk"}), dir.path());
  EXPECT_NE(junk.err.find("junk/notes.txt"), std::string::npos) << junk.err;
  EXPECT_TRUE(junk.out.empty());
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"curves", "junk", "old.csv"}));
}

TEST_F(Batch, ProgramsDataFilesOfTheModelAreFittedAnotherProgramsGetsItsErrorRow) {
  const std::vector<Program> programs = all_programs();
  for (const std::string sub : {"a", "b"}) {
    mkdir(dir.file(sub).c_str(), 0755);
    for (const Program& p : programs)
      if (p.name == "solkar" || (p.name == "varso" && sub == "a")) dir.write(sub + "/" + p.data_file, p.example);
  }
  const KineticsRun r = run_kinetics({"batch", "--model", "solkar", "--out", "s.csv", "b", "a"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.err;
  const std::vector<std::string> lines = lines_of(dir.read("s.csv"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].rfind("a/SOLKIN.DAT,,solkar,20,converged,33.3", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "a/VARSIN.DAT,,solkar,,failed,,,,,,,,,,,,,,\"a/VARSIN.DAT: a VARSO data file, not one of solkar\"");
  EXPECT_EQ(lines[3].substr(1), lines[1].substr(1)) << "the same file in another folder, the same row";
}

TEST_F(Batch, MergeRefusesPartsThatDoNotFit) {
  ASSERT_EQ(run_kinetics(batch_args({"--shard", "1/2", "--out", "a.csv", "curves"}), dir.path()).status, 1);
  dir.write("other.csv", "file,column,model,n,termination,KM\n");
  dir.write("torn.csv", dir.read("a.csv").substr(0, dir.read("a.csv").size() / 2) + "\n");
  for (const std::vector<std::string>& parts : std::vector<std::vector<std::string>>{
           {"a.csv", "a.csv"}, {"a.csv", "other.csv"}, {"a.csv", "torn.csv"}, {"a.csv", "missing.csv"}}) {
    std::vector<std::string> args = {"merge", "--out", "m.csv"};
    args.insert(args.end(), parts.begin(), parts.end());
    const KineticsRun r = run_kinetics(args, dir.path());
    EXPECT_EQ(r.status, 2) << parts[1];
    EXPECT_NE(r.err.find(parts[1]), std::string::npos) << r.err;
    EXPECT_FALSE(dir.exists("m.csv"));
  }
}

// A pseudo-terminal for standard error only; the test reads what it shows.
class ErrorTerminal {
 public:
  ErrorTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
      slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~ErrorTerminal() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool ready() const { return slave_ >= 0; }
  int slave() const { return slave_; }
  // Reads what appears until the process ends, then its status.
  int drain_until_exit(pid_t pid, std::string& screen) {
    for (;;) {
      int st = 0;
      if (waitpid(pid, &st, WNOHANG) == pid) {
        while (read_some(screen, 50)) {
        }
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      }
      read_some(screen, 50);
    }
  }

 private:
  bool read_some(std::string& screen, int ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    screen.append(buf, static_cast<size_t>(n));
    return true;
  }
  int master_ = -1, slave_ = -1;
};

TEST_F(Batch, ProgressBarOnlyOnATerminal) {
  ErrorTerminal terminal;
  ASSERT_TRUE(terminal.ready());
  pid_t pid = start_kinetics(batch_args({"--out", "t.csv", "curves"}), dir.path(), dir.file("t.out"), terminal.slave());
  std::string screen;
  EXPECT_EQ(terminal.drain_until_exit(pid, screen), 1);
  EXPECT_NE(screen.find("\r["), std::string::npos) << screen;
  size_t failed = 0;
  std::vector<std::string> cells;
  for (const std::string& line : lines_of(dir.read("t.csv"))) failed += cli::parse_csv_record(line, cells) && !cells.back().empty();
  EXPECT_NE(screen.find(fmt::format("] 45/45 curves, {} failed", failed - 1)), std::string::npos) << screen;

  const KineticsRun piped = run_kinetics(batch_args({"--out", "p.csv", "curves"}), dir.path());
  EXPECT_EQ(piped.err.find("curves, "), std::string::npos) << piped.err;
  EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;
  EXPECT_EQ(dir.read("p.csv"), dir.read("t.csv"));
}

// Waits (at most ten seconds) until a process runs `count` threads: the batch's workers
// have started, so its signal handlers are in place and it is reading or fitting.
void wait_for_threads(pid_t pid, size_t count) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (int i = 0; i < 1000; ++i) {
    std::error_code ec;
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(tasks, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
      ++n;
    if (n >= count) return;
    std::this_thread::sleep_for(10ms);
  }
}

// Waits until the process has spent `seconds` of processor time: reading the files takes
// a few milliseconds, so by then curves are being fitted (and some are done).
void wait_for_cpu(pid_t pid, double seconds) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' build reads and fits slower, but not by so much that a batch made to
  // last would be done before a longer wait ends (with six times, it once was).
  seconds *= 2;
#endif
  const long ticks = sysconf(_SC_CLK_TCK);
  for (int i = 0; i < 1000; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long used = 0;
    for (int f = 3; fields >> field && f <= 15; ++f)
      if (f == 14 || f == 15) used += std::stol(field);
    if (static_cast<double>(used) / static_cast<double>(ticks) >= seconds) return;
    std::this_thread::sleep_for(10ms);
  }
}

TEST_F(Batch, InterruptLeavesAWholeSummaryOfTheCurvesDone) {
  // Enough work that the batch is still at it when the signal comes, however fast the
  // fits: 400 files of three curves of 400 points.
  mkdir(dir.file("many").c_str(), 0755);
  for (int i = 0; i < 400; ++i)
    dir.write("many/w" + std::to_string(1000 + i) + ".csv", saturation_csv(400, 3, static_cast<unsigned>(i)));
  dir.write("summary.csv", "the summary of yesterday\n");
  for (int sig : {SIGINT, SIGTERM}) {
    const KineticsRun r = run_kinetics(batch_args({"--jobs", "2", "--out", "summary.csv", "many"}), dir.path(),
                                       [sig](pid_t pid) {
                                         wait_for_threads(pid, 2);
                                         wait_for_cpu(pid, 0.5);
                                         kill(pid, sig);
                                       });
    EXPECT_EQ(r.status, 128 + sig) << r.err;
    EXPECT_NE(r.err.find("interrupted: the summary holds the "), std::string::npos) << r.err;
    const std::string csv = dir.read("summary.csv");
    const std::vector<std::string> keys = checked_rows(csv);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << "rows in input order";
    // The curves not done are there, marked: the summary says it is partial.
    const size_t interrupted = static_cast<size_t>(std::count_if(keys.begin(), keys.end(), [&](const std::string& k) {
      return csv.find(k.substr(0, k.find(':')) + "," + k.substr(k.find(':') + 1) + ",solkar,,interrupted,") !=
             std::string::npos;
    }));
    EXPECT_GT(interrupted, 0u) << csv.substr(0, 2000);
    EXPECT_LT(interrupted, keys.size());
    EXPECT_EQ(listing(dir.file("many")).size(), 400u) << "no temporary file left";
  }
  // A second signal ends the batch at once: no temporary file is left, and the summary is
  // the old one or a whole new one.
  const KineticsRun twice = run_kinetics(batch_args({"--jobs", "2", "--out", "summary.csv", "many"}), dir.path(),
                                         [](pid_t pid) {
                                           wait_for_threads(pid, 2);
                                           kill(pid, SIGINT);
                                           std::this_thread::sleep_for(1ms);
                                           kill(pid, SIGINT);
                                         });
  EXPECT_EQ(twice.status, 128 + SIGINT);
  checked_rows(dir.read("summary.csv"));
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"curves", "many", "summary.csv"}));
}

}  // namespace
}  // namespace kin::test
