#pragma once
// Runs a batch's work on a number of threads: files read in their order within a budget of
// bytes held, each file's curves fitted as soon as it is read (the curves of the files read
// first before new files are read), a file let go once its last curve is done. Results
// land in their curve's slot, so the order of the rows never depends on which thread
// finished first. The workers start with the terminating signals blocked: the signals
// reach the main thread, which works beside them.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kin::cli {

// The most curves --jobs fits at once: far beyond any machine's cores, and each one costs
// a thread and its stack before any curve is fitted.
inline constexpr int MAX_JOBS = 1024;

// Cores on this machine (at least 1): the default of --jobs.
int machine_cores();

// What the batch does with its files; each step runs on one of the threads.
struct BatchSteps {
  std::function<std::uintmax_t(size_t file)> size;  // what the file holds while read (its size)
  std::function<size_t(size_t file)> read;          // reads the file: its number of curves (at least 1)
  std::function<void(size_t file, size_t curve)> fit;
  std::function<void(size_t file)> finish;  // after the file's last curve
  std::function<bool()> stopped;            // no step starts once true; those running finish
};

// Runs the steps for `files` files on `jobs` threads (the caller's one of them). The files
// whose curves are held at once hold at most `budget` bytes, or are one file.
void run_batch_steps(size_t files, int jobs, std::uintmax_t budget, const BatchSteps& steps);

// body(i) for i in [0, count) on at most `jobs` threads, none started after an interrupt.
void parallel_curves(size_t count, int jobs, const std::function<void(size_t)>& body);

}  // namespace kin::cli
