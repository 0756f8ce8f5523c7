#pragma once
// What the command's batch and plot tests share: build/bin/kinetics run with arguments in
// a folder, its standard output and error kept; and progress curves generated from the
// two-parameter saturation law with known parameters.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace kin::test {

struct KineticsRun {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};

inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts build/bin/kinetics in `dir`, standard output to `out_path`, standard error to
// `err_fd` (a file or a terminal). Returns the pid.
inline pid_t start_kinetics(const std::vector<std::string>& args, const std::string& dir, const std::string& out_path,
                            int err_fd) {
  const std::string binary = std::string(KIN_BIN_DIR) + "/kinetics";
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(out, 1);
    dup2(err_fd, 2);
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

inline int wait_status(pid_t pid) {
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// Runs kinetics to its end; `during` (if any) runs while it works, with its pid.
inline KineticsRun run_kinetics(const std::vector<std::string>& args, const std::string& dir,
                                const std::function<void(pid_t)>& during = {}) {
  const std::string out = dir + "/.stdout", err = dir + "/.stderr";
  int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = start_kinetics(args, dir, out, err_fd);
  close(err_fd);
  if (during) during(pid);
  KineticsRun r;
  r.status = wait_status(pid);
  r.out = file_text(out);
  r.err = file_text(err);
  unlink(out.c_str());
  unlink(err.c_str());
  return r;
}

// S(t) of the two-parameter saturation law, KS ln(S0/S) + (S0 - S) = Umax t, by bisection.
inline double saturation_s(double s0, double ks, double umax, double t) {
  double lo = 0, hi = s0;
  for (int i = 0; i < 200; ++i) {
    const double s = 0.5 * (lo + hi);
    (ks * std::log(s0 / s) + (s0 - s) > umax * t ? lo : hi) = s;
  }
  return 0.5 * (lo + hi);
}

// A CSV of `columns` curves (C1, C2, ...) from S0 = 100 at time 0, with KS and Umax
// varied a little per column and seeded noise of `noise` mg/L.
inline std::string saturation_csv(int points, int columns, unsigned seed, double noise = 0.2) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> err(0, noise);
  std::string text = "# generated: two-parameter saturation law, S0 = 100\n# time-unit = h\ntime";
  for (int c = 1; c <= columns; ++c) text += ",C" + std::to_string(c);
  text += "\n";
  for (int i = 0; i <= points; ++i) {
    const double t = 0.5 * i;
    text += std::to_string(t);
    for (int c = 0; c < columns; ++c) {
      const double s = saturation_s(100, 30 + 2.0 * c + seed % 7, 5 + 0.1 * c, t);
      text += "," + std::to_string(i == 0 ? 100.0 : std::max(0.0, s + err(rng)));
    }
    text += "\n";
  }
  return text;
}

}  // namespace kin::test
