#include "console/pause.hpp"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/keyboard.hpp"
#include "kinetics/records/pending_file.hpp"
#include "kinetics/records/units.hpp"

namespace kin {
namespace {

// State the signal handler reads: plain, fixed-size storage only.
volatile sig_atomic_t g_terminal_raw = 0;
int g_terminal_fd = -1;
struct termios g_saved_modes;
struct termios g_raw_modes;

void restore_terminal() {
  if (g_terminal_raw) {
    tcsetattr(g_terminal_fd, TCSANOW, &g_saved_modes);
    g_terminal_raw = 0;
  }
}

extern "C" void on_interrupt(int sig) {
  restore_terminal();
  remove_pending_temporary_file();
  signal(sig, SIG_DFL);
  raise(sig);
}

// Ctrl-Z at a pause: the terminal gets its modes back while the program is stopped and
// the raw keystrokes again when it continues.
extern "C" void on_suspend(int) {
  const int saved_errno = errno;
  const bool raw = g_terminal_raw;
  if (raw) tcsetattr(g_terminal_fd, TCSANOW, &g_saved_modes);
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stopped here until SIGCONT
  signal(SIGTSTP, on_suspend);
  if (raw && g_terminal_raw) tcsetattr(g_terminal_fd, TCSANOW, &g_raw_modes);
  errno = saved_errno;
}

// Raw keystrokes for the life of one pause.
class RawTerminal {
 public:
  explicit RawTerminal(int fd) {
    if (tcgetattr(fd, &g_saved_modes) != 0) return;
    g_raw_modes = g_saved_modes;
    g_raw_modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    g_raw_modes.c_cc[VMIN] = 1;
    g_raw_modes.c_cc[VTIME] = 0;
    g_terminal_fd = fd;
    g_terminal_raw = 1;
    if (tcsetattr(fd, TCSANOW, &g_raw_modes) != 0) g_terminal_raw = 0;
  }
  ~RawTerminal() { restore_terminal(); }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;
};

}  // namespace

void pause(Console& con, const char* message_format) {
  write(con.screen, message_format);
  con.screen.flush();
  LineSource& source = con.keyboard.source();
  const char* expected = "THE ENTER KEY";
  if (!source.is_terminal()) {
    std::string line;
    if (!source.next_line(line)) con.keyboard.fail_end_of_input(expected);
    return;
  }
  bool ended = false;
  {
    RawTerminal raw(STDIN_FILENO);
    while (true) {
      auto key = source.next_byte();
      if (!key) {
        ended = true;
        break;
      }
      if (*key == '\n' || *key == '\r') break;
    }
  }
  if (ended) con.keyboard.fail_end_of_input(expected);
}

void install_interrupt_handlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  // SIGPIPE too: a screen that goes away while the report is written ends the run the
  // same way, without leaving the report's temporary file behind.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaction(sig, &sa, nullptr);
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_suspend;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTSTP, &sa, nullptr);
  // A file size limit is reported like a full disk (the write fails), not a crash.
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace kin
