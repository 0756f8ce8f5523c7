// Signals in every command that writes: an output on a pipe nobody reads can be ended by
// any of them, and a signal that reaches a batch while it writes its pictures (whichever
// thread takes it) leaves no temporary file.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kinetics/curve_fixtures.hpp"
#include "kinetics/kinetics_run.hpp"
#include "reliability/harness.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

using namespace std::chrono_literals;

// No core files in the scratch folders from SIGQUIT.
struct NoCoreFiles {
  NoCoreFiles() {
    struct rlimit none {0, 0};
    setrlimit(RLIMIT_CORE, &none);
  }
};

bool ended_within(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(Signals, AnOutputOnAPipeNobodyReadsCanBeEnded) {
  NoCoreFiles no_cores;
  const std::vector<std::vector<std::string>> commands = {
      {"merge", "--out", "fifo", "part.csv"},
      {"export", "--force", "--out", "fifo", "SOLKIN.DAT"},
      {"batch", "--model", "solkar", "--out", "fifo", "a.csv"},
      {"fit", "--model", "solkar", "--json", "fifo", "a.csv"},
  };
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    for (const std::vector<std::string>& args : commands) {
      SCOPED_TRACE(args[0] + " signal " + std::to_string(sig));
      ScratchDir dir;
      dir.write("a.csv", kSmallCurve);
      dir.write("SOLKIN.DAT", source_file("examples/solkar/SOLKIN.DAT"));
      dir.write("part.csv", run_kinetics({"batch", "--model", "solkar", "a.csv"}, dir.path()).out);
      mkfifo(dir.file("fifo").c_str(), 0644);
      bool ended = false;
      const KineticsRun r = run_kinetics(args, dir.path(), [&](pid_t pid) {
        std::this_thread::sleep_for(300ms);  // at its open of the pipe by then
        kill(pid, sig);
        ended = ended_within(pid, 3000ms);
        if (!ended) kill(pid, SIGKILL);
      });
      EXPECT_TRUE(ended) << "the signal was ignored";
      EXPECT_EQ(r.status, 128 + sig) << r.err;
      EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"SOLKIN.DAT", "a.csv", "fifo", "part.csv"}));
    }
  }
}

// The first picture of a batch in `dir`, once one is there (or the batch has ended).
void wait_for_a_picture(pid_t pid, const std::string& dir) {
  for (;;) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
      if (e.path().extension() == ".png") return;
    if (ended_within(pid, 5ms)) return;
  }
}

// A whole PNG: its signature first and its end chunk last.
bool whole_png(const std::string& bytes) {
  static const std::string signature = "\x89PNG\r\n\x1a\n", end = "IEND\xae\x42\x60\x82";
  return bytes.size() > signature.size() + end.size() && bytes.compare(0, signature.size(), signature) == 0 &&
         bytes.compare(bytes.size() - end.size(), end.size(), end) == 0;
}

// Signals come while a batch draws and writes its pictures on several threads, counted
// from its first picture; whichever thread takes one, no temporary file is left and
// every picture is whole.
TEST(Signals, PicturesLeaveNoTemporaryFile) {
  NoCoreFiles no_cores;
  ScratchDir dir;
  mkdir(dir.file("in").c_str(), 0755);
  for (int i = 0; i < 24; ++i) dir.write("in/w" + std::to_string(100 + i) + ".csv", saturation_csv(60, 4, i));
  for (int sig : {SIGHUP, SIGQUIT, SIGINT}) {
    for (int delay_ms : {0, 20, 60, 150}) {
      SCOPED_TRACE("signal " + std::to_string(sig) + " " + std::to_string(delay_ms) + " ms after the first picture");
      std::filesystem::remove_all(dir.file("pics"));
      const KineticsRun r = run_kinetics({"batch", "--model", "solkar", "--columns", "time,C1,C2,C3,C4",
                                          "--no-profiles", "--jobs", "4", "--plots", "pics", "--out", "s.csv", "in"},
                                         dir.path(), [&](pid_t pid) {
                                           wait_for_a_picture(pid, dir.file("pics"));
                                           std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
                                           for (int k = 0; k < 20 && !ended_within(pid, 20ms); ++k) kill(pid, sig);
                                         });
      EXPECT_TRUE(r.status == 128 + sig || r.status == 0) << r.status << " " << r.err;
      std::error_code ec;
      for (const auto& e : std::filesystem::directory_iterator(dir.file("pics"), ec)) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() == ".png") EXPECT_TRUE(whole_png(file_text(e.path().string()))) << name << " is torn";
        else EXPECT_EQ(name, "index.html") << "a temporary file left";
      }
      for (const std::string& name : listing(dir.path()))
        EXPECT_TRUE(name == "in" || name == "pics" || name == "s.csv") << "a temporary file left: " << name;
    }
  }
}

}  // namespace
}  // namespace kin::test
