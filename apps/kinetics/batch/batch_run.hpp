#pragma once
// Runs a batch's curves on a number of cores: each curve is one task, results land in
// their curve's slot, so the order of the rows never depends on which core finished first.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "batch/batch_progress.hpp"

namespace kin::cli {

// Runs fit(i) for i in [0, count) on `jobs` threads. A curve not started when an
// interrupt is requested stays empty; the curves in progress finish.
template <class Outcome>
std::vector<std::optional<Outcome>> run_curves(size_t count, int jobs, const std::function<Outcome(size_t)>& fit,
                                              const std::function<bool(const Outcome&)>& failed,
                                              ProgressBar& progress);

// The most curves --jobs fits at once: far beyond any machine's cores, and each one costs
// a thread and its stack before any curve is fitted.
inline constexpr int MAX_JOBS = 1024;

// Cores on this machine (at least 1): the default of --jobs.
int machine_cores();

// The untyped loop beneath run_curves: body(i) for i in [0, count), at most `jobs` at once,
// none started after an interrupt.
void parallel_curves(size_t count, int jobs, const std::function<void(size_t)>& body);

template <class Outcome>
std::vector<std::optional<Outcome>> run_curves(size_t count, int jobs, const std::function<Outcome(size_t)>& fit,
                                              const std::function<bool(const Outcome&)>& failed,
                                              ProgressBar& progress) {
  std::vector<std::optional<Outcome>> out(count);
  parallel_curves(count, jobs, [&](size_t i) {
    out[i] = fit(i);
    progress.curve_done(failed(*out[i]));
  });
  return out;
}

}  // namespace kin::cli
