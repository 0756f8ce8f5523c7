/*
 * Prints a label with the milliseconds since the first call to standard error, only when
 * KIN_PHASES is set.
 */
#pragma once
#include <chrono>
#include <cstdio>
#include <cstdlib>
namespace kin::cli {
inline void phase(const char* what) {
  static const bool on = std::getenv("KIN_PHASES") != nullptr;
  static const auto t0 = std::chrono::steady_clock::now();
  if (on) std::fprintf(stderr, "%8.2f ms %s\n", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(), what);
}
}
