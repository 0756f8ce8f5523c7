#pragma once
// What the reliability tests share: the six programs, the listing of a working folder, and
// a program started on pipes that the test keeps open (for signals).

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.hpp"
#include "support/programs.hpp"

namespace kin::test {

// The names in a folder, sorted.
inline std::vector<std::string> listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The last line of a screen transcript, without its line end.
inline std::string last_line(const std::string& screen) {
  std::string s = screen;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  size_t nl = s.rfind('\n');
  return nl == std::string::npos ? s : s.substr(nl + 1);
}

// The report that closes a transcript (it may follow an open prompt on the same line).
inline std::string closing_report(const std::string& screen) {
  const std::string line = last_line(screen);
  return line.substr(std::min(line.find(" *** "), line.size()));
}

// Waits until `fd` has output or `end` passes, then appends one read of it to `screen`.
// False at the deadline, at the end of the output or on an error.
inline bool read_more(int fd, std::string& screen, std::chrono::steady_clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
  char buf[4096];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n <= 0) return false;
  screen.append(buf, static_cast<size_t>(n));
  return true;
}

// A program running in `dir` on two pipes; the test writes its keyboard and reads its screen.
class Running {
 public:
  // `in_child` runs in the child before the program starts (limits, signal dispositions).
  Running(const std::string& program, const std::string& dir, void (*in_child)() = nullptr) {
    pid_ = spawn_program(program, dir, keys_, screen_, in_child);
  }
  ~Running() {
    if (keys_ >= 0) close(keys_);
    if (screen_ >= 0) close(screen_);
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void type(const std::string& text) { (void)!::write(keys_, text.data(), text.size()); }
  void end_keyboard() {
    close(keys_);
    keys_ = -1;
  }
  // Reads the screen until `text` has appeared (true) or `seconds` have passed.
  bool wait_for(const std::string& text, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    while (screen.find(text) == std::string::npos)
      if (!read_more(screen_, screen, end)) return false;
    return true;
  }
  // Waits for the end and gives the exit status, or 128 + signal; the rest of the screen
  // is read first so that the program never blocks on a full pipe.
  int finish() {
    wait_for(std::string(1, '\0'), 60);
    int st = 0;
    waitpid(pid_, &st, 0);
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return status_;
  }
  pid_t pid() const { return pid_; }
  std::string screen;

 private:
  pid_t pid_ = -1;
  int keys_ = -1;
  int screen_ = -1;
  int status_ = -1;
};

}  // namespace kin::test
