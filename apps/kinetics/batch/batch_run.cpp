#include "batch/batch_run.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <thread>

#include "batch/batch_interrupt.hpp"

namespace kin::cli {

int machine_cores() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

void parallel_curves(size_t count, int jobs, const std::function<void(size_t)>& body) {
  tbb::task_arena arena(std::max(1, jobs));
  arena.execute([&] {
    // One curve per task: fits differ in cost by orders of magnitude, and an interrupt
    // is seen before each curve.
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, count, 1),
        [&](const tbb::blocked_range<size_t>& range) {
          for (size_t i = range.begin(); i != range.end(); ++i)
            if (!InterruptGuard::requested()) body(i);
        },
        tbb::simple_partitioner());
  });
}

}  // namespace kin::cli
