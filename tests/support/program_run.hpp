#pragma once
// Runs a program binary in a fresh scratch folder with scripted standard input.

#include <sys/resource.h>

#include <csignal>
#include <string>

namespace kin::test {

// A folder under the system's temporary directory, removed with its content on destruction.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

struct ProgramResult {
  int status = -1;     // exit status, or 128 + signal
  std::string screen;  // everything written to standard output
};

// Starts build/bin/<program> in `dir` with its standard input and output on two pipes;
// `keys` receives the writing end of the input, `screen` the reading end of the output.
// `in_child` runs in the child just before the program starts (limits, signals).
// Returns the child's pid, or -1 when the pipes cannot be made.
int spawn_program(const std::string& program, const std::string& dir, int& keys, int& screen,
                  void (*in_child)() = nullptr);

// Standard input of a scripted run: Enter at the banner, the menu answers `typed` (99 to
// fit), then 0 at every scale prompt the search may ask; each line ended by `line_end`.
std::string scripted(const std::string& typed, const std::string& line_end = "\n");

// Runs build/bin/<program> (lower-case name) in `dir` with `input` on standard input.
ProgramResult run_program(const std::string& program, const ScratchDir& dir, const std::string& input);

// Lowers this process's file size limit, which the programs it starts inherit, for the
// life of the object; SIGXFSZ is ignored meanwhile, so a write past the limit fails (as on
// a full disk) instead of ending the process. Works for root too.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool active() const { return active_; }

 private:
  struct rlimit old_limit_ {};
  void (*old_handler_)(int) = SIG_DFL;
  bool active_ = false;
};

// The text of a file of the source tree (examples, expected texts).
std::string source_file(const std::string& relative);

// Text with LF line ends turned into the records' CR LF.
std::string crlf(const std::string& text);

}  // namespace kin::test
