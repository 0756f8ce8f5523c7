// Files replaced on many threads at once while a terminating signal comes: whichever
// thread takes it and whatever each thread is doing, the process ends with no temporary
// file left and every file whole.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kinetics/kinetics_run.hpp"
#include "output/held_signals.hpp"
#include "output/output_file.hpp"
#include "reliability/harness.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

// In a child process: eight threads replacing their own files again and again, some with
// the signals blocked as a batch's workers are, some not; they never stop by themselves.
[[noreturn]] void replace_forever(const std::string& dir) {
  struct rlimit none {0, 0};
  setrlimit(RLIMIT_CORE, &none);
  cli::install_signal_handlers();
  const std::string text(20000, 'x');
  auto writer = [&](int id) {
    for (unsigned n = 0;; ++n) {
      try {
        cli::write_output(dir + "/f" + std::to_string(id) + "-" + std::to_string(n % 3), text, "file");
      } catch (...) {
        _exit(3);
      }
    }
  };
  std::vector<std::thread> threads;
  {
    cli::TerminatingSignalsBlocked blocked;
    for (int id = 0; id < 4; ++id) threads.emplace_back(writer, id);
  }
  for (int id = 4; id < 8; ++id) threads.emplace_back(writer, id);
  for (std::thread& t : threads) t.join();
  _exit(0);
}

TEST(HeldSignals, ReplacementsOnManyThreadsLeaveNoTemporaryFile) {
  for (int sig : {SIGQUIT, SIGHUP, SIGTERM}) {
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE("signal " + std::to_string(sig) + " round " + std::to_string(round));
      ScratchDir dir;
      const pid_t pid = fork();
      if (pid == 0) replace_forever(dir.path());
      std::this_thread::sleep_for(std::chrono::milliseconds(20 + 7 * round));
      kill(pid, sig);
      // Replacements that overlap without end must not hold the signal off for ever.
      int status = 0;
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (std::chrono::steady_clock::now() >= limit) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the signal did not end the process in 10 s";
        return;
      }
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
      for (const std::string& name : listing(dir.path())) {
        EXPECT_EQ(name[0], 'f') << "a temporary file left: " << name;
        EXPECT_EQ(dir.read(name).size(), 20000u) << name << " is not whole";
      }
    }
  }
}

}  // namespace
}  // namespace kin::test
