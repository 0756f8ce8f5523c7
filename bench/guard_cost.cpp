// The cost of the confidence-interval guard: the time of SEARCH_GUARD objective evaluations
// on the path of an upward coarse search (one parameter raised by tenths of its value, the
// others held), on 100 observations. A search meets the guard only while RSS keeps
// changing by more than the stall threshold, that is while the roots stay alive (far up a
// rate constant every substrate is used up, RSS stops changing and the search stalls);
// the path's first steps are of that kind.
//   guard_cost                 the first PROBE steps of every model's and parameter's path,
//                              and SEARCH_GUARD evaluations at their rate
//   guard_cost MODEL J [STEPS [NOBS [THREADS]]]  SEARCH_GUARD (or STEPS) steps of
//                              parameter J (1-based) of MODEL on 100 (or NOBS)
//                              observations, timed whole, past any stall, evaluated ahead
//                              in batches on the machine's threads (or THREADS) as the
//                              interval search does it; THREADS 1 is the sequential search

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "curves.hpp"
#include "kinetics/objective/objective.hpp"
#include "kinetics/stats/confint.hpp"
#include "kinetics/stats/lanes.hpp"

namespace kin {
namespace {

constexpr int NOBS = 100;
constexpr long PROBE = 20000;

struct Path {
  FitData fs;
  Vector X{};
  int J = 0;
  double best = 0;
  FitWork work;
};

template <class M>
Path path_of(int J, int nobs = NOBS) {
  Path p{curve_state<M>(nobs), Typical<M>::X, J, Typical<M>::X[J]};
  return p;
}

struct Walked {
  double seconds = 0;
  long steps = 0;  // fewer than asked when the search's stall test ends it
};

// Steps 1 .. count of the path, with `stall` as far as the stall test lets the search go.
template <class M>
Walked walk(Path& p, long count, bool stall) {
  Walked w;
  double RSSOLD = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long k = 1; k <= count; ++k) {
    Vector X = p.X;
    X[p.J] = p.best + static_cast<double>(k) * (COARSE_STEP * p.best);
    const double RSS = objective<M>(X, p.fs, p.work, nullptr).value;
    w.steps = k;
    if (stall && k > 1 && std::fabs(100 * ((RSSOLD - RSS) / RSS)) < STALL_PCT) break;
    RSSOLD = RSS;
  }
  w.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return w;
}

// Steps 1 .. count as the interval search takes them when it evaluates ahead: batches of
// AHEAD_PER_THREAD trials a thread, side by side.
template <class M>
Walked walk_ahead(Path& p, long count, int threads) {
  Walked w;
  FitLanes lanes(p.fs, p.work, &objective<M>, threads);
  const int batch = AHEAD_PER_THREAD * threads;
  std::vector<Vector> trials(static_cast<std::size_t>(batch));
  std::vector<Evaluation> results(static_cast<std::size_t>(batch));
  const auto start = std::chrono::steady_clock::now();
  for (long k = 1; k <= count;) {
    int b = 0;
    for (; b < batch && k <= count; ++b, ++k) {
      trials[b] = p.X;
      trials[b][p.J] = p.best + static_cast<double>(k) * (COARSE_STEP * p.best);
    }
    lanes.evaluate(trials.data(), b, results.data());
    lanes.adopt(b);
    w.steps += b;
  }
  w.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return w;
}

template <class M>
void probe(const char* name) {
  for (int J = 0; J < M::NP; ++J) {
    Path p = path_of<M>(J);
    const Walked w = walk<M>(p, PROBE, true);
    const double each = w.seconds / static_cast<double>(w.steps);
    std::printf("%-8s X(%d): %6.1f us per evaluation, %6.0f s for %ld", name, J + 1, each * 1e6,
                each * static_cast<double>(SEARCH_GUARD), SEARCH_GUARD);
    if (w.steps < PROBE) std::printf(" (the search stalls at step %ld)", w.steps);
    std::printf("\n");
  }
}

template <class M>
void full(const char* name, int J, long steps, int nobs, int threads) {
  Path p = path_of<M>(J, nobs);
  const SearchCounters before = search_counters();
  const Walked w = threads > 1 ? walk_ahead<M>(p, steps, threads) : walk<M>(p, steps, false);
  const double s = w.seconds;
  const SearchCounters& after = search_counters();
  std::printf("%-8s X(%d), %d observations, %d threads: %.1f s for %ld evaluations (%.2f us each, %.1f FY per observation)\n",
              name, J + 1, nobs, threads, s, w.steps, s / static_cast<double>(w.steps) * 1e6, double(after.evaluations - before.evaluations) / double(after.searches - before.searches));
}

template <class M>
void run(const char* name, int argc, char** argv) {
  if (argc < 3) return probe<M>(name);
  if (std::strcmp(argv[1], name) != 0) return;
  full<M>(name, std::atoi(argv[2]) - 1, argc > 3 ? std::atol(argv[3]) : SEARCH_GUARD,
          argc > 4 ? std::atoi(argv[4]) : NOBS, argc > 5 ? std::atoi(argv[5]) : hardware_threads());
}

}  // namespace
}  // namespace kin

int main(int argc, char** argv) {
  using namespace kin;
  run<Varso>("VARSO", argc, argv);
  run<Brelkan>("BRELKAN", argc, argv);
  run<Querval>("QUERVAL", argc, argv);
  run<Fadriel>("FADRIEL", argc, argv);
  run<Pivraxen>("PIVRAXEN", argc, argv);
  run<Solkar>("SOLKAR", argc, argv);
}
