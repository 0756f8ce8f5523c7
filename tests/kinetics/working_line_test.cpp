// A long single fit says on a terminal that it is at work, and erases the line after;
// a short one shows nothing; off a terminal nothing is drawn.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "kinetics/kinetics_run.hpp"
#include "output/working_line.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

// What standard error receives while `during` runs.
template <class F>
std::string stderr_of(const ScratchDir& dir, F during) {
  std::fflush(stderr);
  const int saved = dup(2);
  const int file = open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(file, 2);
  during();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(file);
  return file_text(dir.file("err"));
}

TEST(WorkingLine, ShownForALongFitOnlyAndErased) {
  ScratchDir dir;
  const std::string long_fit = stderr_of(dir, [] {
    cli::WorkingLine line("kinetics fit: fitting 4000000 observations", true);
    std::this_thread::sleep_for(std::chrono::milliseconds(1700));
  });
  EXPECT_EQ(long_fit.rfind("\rkinetics fit: fitting 4000000 observations, 1 s\x1b[K", 0), 0u) << long_fit;
  EXPECT_EQ(long_fit.substr(long_fit.size() - 4), "\r\x1b[K") << "the line is erased";
  const std::string short_fit =
      stderr_of(dir, [] { cli::WorkingLine line("kinetics fit: fitting 10 observations", true); });
  EXPECT_EQ(short_fit, "");
  const std::string off = stderr_of(dir, [] {
    cli::WorkingLine line("kinetics fit: fitting 10 observations", false);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  });
  EXPECT_EQ(off, "");
}

}  // namespace
}  // namespace kin::test
