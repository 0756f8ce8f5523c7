/*
 * Prints wall and CPU time to standard error at each call when switched on, with wall time
 * measured from one shared start.
 */
#include "batch/batch_phases.hpp"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace kin::cli {

void batch_phase(const char* what) {
  static const bool on = std::getenv("KINETICS_BATCH_PHASES") != nullptr;
  // Set during the first call, so that call reports about 0 ms wall.
  static const auto start = std::chrono::steady_clock::now();
  if (!on) return;
  const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  struct rusage use {};
  getrusage(RUSAGE_SELF, &use);
  // User plus system time of all threads, in milliseconds: 2 s and 500000 us give 2500.
  const double cpu = 1e3 * (static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec)) +
                     1e-3 * static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
  std::fprintf(stderr, "kinetics batch: %-16s %9.2f ms wall %9.2f ms CPU\n", what, wall, cpu);
}

}  // namespace kin::cli
