/*
 * Runs a binary as a child process in a temporary folder and collects what it printed and how it
 * ended. spawn_program connects the child through two pipes; run_program builds on it, feeding
 * input from a second thread while the calling thread drains the output, then reaps the child. The
 * rest prepares input text, reads source-tree files and lowers the file size limit for children
 * started afterwards.
 */
#include "support/program_run.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kin::test {

ScratchDir::ScratchDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kin-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so tmpl holds the real folder name afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Removing entries needs write permission on the folder, which a test may have taken away. The
  // error code keeps the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void ScratchDir::write(const std::string& name, const std::string& text) const {
  std::ofstream out(file(name), std::ios::binary);
  out << text;
}

std::string ScratchDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool ScratchDir::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

int spawn_program(const std::string& program, const std::string& dir, int& keys, int& screen,
                  void (*in_child)()) {
  int in_pipe[2], out_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) return -1;
  const std::string binary = std::string(KIN_BIN_DIR) + "/" + program;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    close(in_pipe[0]);
    // While the child held this writing end itself, it would never see end of input.
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(out_pipe[1]);
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (in_child) in_child();
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent drops the child's ends: an open copy of the output's writing end would keep the
  // read loop in run_program from ever reaching end of file.
  close(in_pipe[0]);
  close(out_pipe[1]);
  keys = in_pipe[1];
  screen = out_pipe[0];
  return pid;
}

ProgramResult run_program(const std::string& program, const ScratchDir& dir, const std::string& input) {
  int keys = -1, screen = -1;
  pid_t pid = spawn_program(program, dir.path(), keys, screen);
  if (pid < 0) throw std::runtime_error("pipe failed");
  // Feed the input from a thread so that a program that stops reading early cannot block us.
  std::thread feeder([fd = keys, input] {
    // With the signal ignored, writing to a program that has exited returns -1 and ends the loop
    // instead of killing the test process.
    signal(SIGPIPE, SIG_IGN);
    size_t done = 0;
    while (done < input.size()) {
      ssize_t n = ::write(fd, input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fd);
  });
  ProgramResult result;
  char buf[65536];
  ssize_t n;
  while ((n = read(screen, buf, sizeof buf)) > 0) result.screen.append(buf, static_cast<size_t>(n));
  close(screen);
  feeder.join();
  int status = 0;
  waitpid(pid, &status, 0);
  // Killed by signal 9 gives 137; 127 can also mean that chdir or execl failed in the child.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  if (getrlimit(RLIMIT_FSIZE, &old_limit_) != 0) return;
  old_handler_ = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = old_limit_;
  // Only the soft limit changes, so the destructor can raise it again without privileges.
  limit.rlim_cur = bytes;
  active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  if (active_) setrlimit(RLIMIT_FSIZE, &old_limit_);
  signal(SIGXFSZ, old_handler_);
}

std::string source_file(const std::string& relative) {
  std::ifstream in(std::string(KIN_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string scripted(const std::string& typed, const std::string& line_end) {
  // With "\r\n" as line end, "5\n" becomes "\r\n5\r\n" followed by sixty "0\r\n".
  std::string s = line_end;
  for (char c : typed) s += c == '\n' ? line_end : std::string(1, c);
  for (int i = 0; i < 60; ++i) s += "0" + line_end;
  return s;
}

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace kin::test
