// The six programs on a pseudo-terminal: the pause shows nothing of what is typed and ends
// only on Enter, and the terminal modes after the run, also after Ctrl-C at a pause, are
// the modes it had before.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <cstdlib>
#include <string>
#include <thread>

#include "reliability/harness.hpp"

namespace kin::test {
namespace {

using namespace std::chrono_literals;

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME] && a.c_cc[VINTR] == b.c_cc[VINTR];
}

// A program whose keyboard and screen are a pseudo-terminal. The test keeps the terminal
// side open too, to read its modes at any time, also after the program has ended.
class OnTerminal {
 public:
  OnTerminal(const std::string& program, const std::string& dir) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const std::string slave_name = ptsname(master_);
    terminal_ = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    if (terminal_ < 0) return;
    initial_ = modes();  // before the program can change them
    const std::string binary = std::string(KIN_BIN_DIR) + "/" + program;
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      int fd = open(slave_name.c_str(), O_RDWR);  // becomes the controlling terminal
      if (fd < 0 || chdir(dir.c_str()) != 0) _exit(127);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      if (fd > 2) close(fd);
      close(master_);
      close(terminal_);
      signal(SIGINT, SIG_DFL);
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~OnTerminal() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (terminal_ >= 0) close(terminal_);
    if (master_ >= 0) close(master_);
  }
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The modes the terminal had before the program started.
  const termios& initial_modes() const { return initial_; }
  termios modes() const {
    termios t{};
    tcgetattr(terminal_, &t);
    return t;
  }
  void type(const std::string& keys) { (void)!::write(master_, keys.data(), keys.size()); }
  // Reads what the screen shows for `time`, or until `text` appears.
  bool read_until(const std::string& text, std::chrono::milliseconds time = 10000ms) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (text.empty() || screen.find(text, mark_) == std::string::npos)
      if (!read_more(master_, screen, end)) return false;
    mark_ = screen.find(text, mark_) + text.size();
    return true;
  }
  // Waits until the pause has taken the keys one by one without echo.
  bool wait_for_raw_keys() {
    for (int i = 0; i < 500; ++i) {
      if (!(modes().c_lflag & (ICANON | ECHO))) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  int finish() {
    // Keep draining the screen so that the program never blocks on its output.
    for (int i = 0; i < 600; ++i) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return status_;
      }
      read_until("\x01", 100ms);
    }
    return -1;
  }
  std::string screen;

 private:
  int master_ = -1;
  int terminal_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  size_t mark_ = 0;
  termios initial_{};
};

const char PAUSE[] = "Press <Enter> to continue . . .";

// Each test starts the program on a terminal and finds it waiting at the banner's pause,
// with the keys taken one by one.
class Terminal : public ::testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    dir.write(p.data_file, p.example);
    run = std::make_unique<OnTerminal>(p.name, dir.path());
    ASSERT_TRUE(run->started());
    before = run->initial_modes();
    ASSERT_TRUE(run->read_until(PAUSE)) << run->screen;
    ASSERT_TRUE(run->wait_for_raw_keys());
  }
  const Program& p = GetParam();
  ScratchDir dir;
  std::unique_ptr<OnTerminal> run;
  termios before{};
};

TEST_P(Terminal, PauseHidesTypedKeysEndsOnEnterAndCtrlCRestoresTheModes) {
  // Keys other than Enter are neither shown nor end the pause.
  run->type("xyz q");
  run->read_until("", 300ms);
  EXPECT_EQ(run->screen.find("xyz"), std::string::npos) << run->screen;
  EXPECT_EQ(run->screen.find("INPUT SETTINGS"), std::string::npos) << "the pause ended without Enter";
  run->type("\r");
  ASSERT_TRUE(run->read_until("ENTER YOUR SELECTION HERE (X): ")) << run->screen;
  EXPECT_TRUE(same_modes(run->modes(), before)) << "modes after the banner's pause";
  // The view of the data set ends in the same pause; Ctrl-C there ends the program.
  run->type(std::to_string(selection_of(p, Role::VIEW)) + "\r");
  ASSERT_TRUE(run->read_until(PAUSE)) << run->screen;
  ASSERT_TRUE(run->wait_for_raw_keys());
  run->type("\x03");
  EXPECT_EQ(run->finish(), 128 + SIGINT);
  EXPECT_TRUE(same_modes(run->modes(), before)) << "modes after Ctrl-C at the pause";
  EXPECT_EQ(dir.read(p.data_file), p.example);
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{p.data_file});
}

TEST_P(Terminal, WholeFitLeavesTheModesAsTheyWere) {
  run->type("\r");
  ASSERT_TRUE(run->read_until("ENTER YOUR SELECTION HERE (X): "));
  std::string keys = "99\r";
  for (int i = 0; i < 50; ++i) keys += "0\r";  // any scale prompt stops the search
  run->type(keys);
  EXPECT_EQ(run->finish(), 0) << run->screen.substr(run->screen.size() > 2000 ? run->screen.size() - 2000 : 0);
  EXPECT_TRUE(same_modes(run->modes(), before));
  EXPECT_TRUE(dir.exists(p.report_file));
}

TEST_P(Terminal, SigtermAtThePauseRestoresTheModes) {
  kill(run->pid(), SIGTERM);
  EXPECT_EQ(run->finish(), 128 + SIGTERM);
  EXPECT_TRUE(same_modes(run->modes(), before));
  EXPECT_EQ(dir.read(p.data_file), p.example);
}

INSTANTIATE_TEST_SUITE_P(Programs, Terminal, ::testing::ValuesIn(all_programs()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kin::test
