// The cost of a run, from one zero-function evaluation up to a whole scripted run.
//   FY/<model>            one evaluation of the zero function near the root (throughput)
//   FY_chained/<model>    the same, each argument depending on the previous result (latency)
//   ERROR/<model>/<NOBS>  one call of the objective on 15, 60 or 100 observations near
//                         the curve, a new trial point each call; counters FY_per_obs:
//                         evaluations per observation, ns_per_FY: ERROR's time per evaluation
//   ERROR_plain/...       the same with the plain bisection
//   Search/<program>      the simplex search from the bundled example's initial guesses
//   CONFINT/<program>     the confidence intervals of the converged fit
//   Run/<program>/<debug> a whole scripted run (banner to report) through the program's
//                         own code, screen written to a file, debug output off (0) or on (1)

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "curves.hpp"
#include "console/data_file.hpp"
#include "kinetics/datafile/fit_data.hpp"
#include "console/run.hpp"
#include "console/run_state.hpp"
#include "console/search_screen.hpp"
#include "kinetics/fit/simplex.hpp"
#include "kinetics/objective/objective.hpp"
#include "console/keyboard.hpp"
#include "kinetics/records/units.hpp"
#include "kinetics/stats/confint.hpp"
#include "kinetics/laws/enzyme.hpp"
#include "kinetics/laws/growth.hpp"
#include "variants.hpp"

namespace kin {
namespace {

template <class M>
void BM_FY(benchmark::State& state) {
  const auto c = M::prepare(Typical<M>::X, S0, Typical<M>::C2);
  double S = 50, t = 10;
  for (auto _ : state) {
    benchmark::DoNotOptimize(M::FY(c, S, t));
    S = S < 60 ? S + 1e-9 : 50;
  }
}

// The same evaluation when each argument waits for the previous result, as in a secant
// step: the latency, where BM_FY measures the throughput.
template <class M>
void BM_FY_chained(benchmark::State& state) {
  const auto c = M::prepare(Typical<M>::X, S0, Typical<M>::C2);
  double S = 50, t = 10;
  for (auto _ : state) {
    const double f = M::FY(c, S, t);
    S = 50 + 1e-300 * f;
    benchmark::DoNotOptimize(S);
  }
}

template <class M>
void BM_ERROR(benchmark::State& state, bool fast) {
  FitData fs = curve_state<M>(static_cast<int>(state.range(0)));
  FitWork work;
  fs.fast_search = fast;
  Vector X = Typical<M>::X;
  const SearchCounters before = search_counters();
  std::uint64_t seed = 12345;
  for (auto _ : state) {
    // A new trial point each call, every parameter up to 2% off, as the simplex makes them:
    // the sides of the bisection's midpoints change from call to call as in a fit, so the
    // processor cannot learn them from the repeats.
    for (int J = 0; J < M::NP; ++J) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      X[J] = Typical<M>::X[J] * (1 + 0.02 * (double(seed >> 11) * 0x1p-53 - 0.5) * 2);
    }
    benchmark::DoNotOptimize(objective<M>(X, fs, work, nullptr).value);
  }
  const SearchCounters& after = search_counters();
  const double evaluations = double(after.evaluations - before.evaluations);
  state.counters["FY_per_obs"] = evaluations / double(after.searches - before.searches);
  // The time of ERROR per zero-function evaluation it made; divided by FY_chained's time it
  // gives the ratio of ERROR to its evaluations.
  state.counters["ns_per_FY"] = benchmark::Counter(evaluations * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetComplexityN(state.range(0));
}

struct Example {
  const Variant* variant;
  const char* dir;
  const char* data_file;
};
const Example EXAMPLES[] = {
    {&VARSO, "varso", "VARSIN.DAT"},     {&BRELKAN, "brelkan", "BRELIN.DAT"},
    {&QUERVAL, "querval", "QUERVAL.DAT"}, {&FADRIEL, "fadriel", "FADRIN.DAT"},
    {&PIVRAXEN, "pivraxen", "PIVRIN.DAT"}, {&SOLKAR, "solkar", "SOLKIN.DAT"},
};

std::string example_path(const Example& e) {
  return std::string(KIN_SOURCE_DIR) + "/examples/" + e.dir + "/" + e.data_file;
}

std::string zeros() {
  std::string s;
  for (int i = 0; i < 60; ++i) s += "0\n";
  return s;
}

// The example's settings loaded and the fit's data taken from them (unweighted), as FRONT
// leaves them; the search starts from the guesses.
void load_example(RunState& run, const Example& e) {
  load_run_data(run, example_path(e));
  run.fit = fit_data(run.variant.file, run.settings, run.TFAC);
  run.fit.weighted = false;
  run.X = run.settings.X;
}

// The programs' search with its progress lines on the screen, from the starting evaluation.
SimplexResult search(RunState& run, Console& con) {
  RunObjective objective(run.variant, run.fit, false, con);
  objective.value(run.X);
  ScreenSearch screen(run.variant, false, con);
  return simplex(objective.function(), run.X, run.settings.NP, run.fixed(), SimplexOptions{}, &screen);
}

void BM_Search(benchmark::State& state, const Example* e) {
  BufferUnit screen;
  for (auto _ : state) {
    state.PauseTiming();
    RunState run(*e->variant);
    load_example(run, *e);
    StringLineSource keys(zeros());
    Keyboard keyboard(keys, screen);
    Console con{screen, keyboard};
    screen.clear();
    state.ResumeTiming();
    benchmark::DoNotOptimize(search(run, con).value);
  }
}

void BM_CONFINT(benchmark::State& state, const Example* e) {
  BufferUnit screen;
  RunState fitted(*e->variant);
  load_example(fitted, *e);
  {
    StringLineSource keys(zeros());
    Keyboard keyboard(keys, screen);
    Console con{screen, keyboard};
    fitted.X = search(fitted, con).best;
  }
  for (auto _ : state) {
    state.PauseTiming();
    RunState run = fitted;
    BufferUnit report;
    StringLineSource keys(zeros());
    Keyboard keyboard(keys, screen);
    Console con{screen, keyboard};
    RunObjective objective(run.variant, run.fit, false, con);
    const IntervalFit fit{run.settings.NP, run.X, run.fixed(), run.fit.NOBS, 0};
    state.ResumeTiming();
    FestimState festim;
    CONFINT(fit, objective.function(), festim, report, screen);
    benchmark::DoNotOptimize(report.text().size());
  }
}

// The whole program in a scratch folder: data file in, report out, screen to a file.
void BM_Run(benchmark::State& state, const Example* e) {
  const bool debug = state.range(0) == 1;
  const auto dir = std::filesystem::temp_directory_path() / ("kin_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const std::string keys = std::string("\n") + (debug ? (e->variant == &SOLKAR ? "11\nY\n" : e->variant == &PIVRAXEN ? "12\nY\n" : "13\nY\n") : "") +
                           "99\n" + zeros();
  long bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(example_path(*e), e->data_file, std::filesystem::copy_options::overwrite_existing);
    const int fd = ::open("screen.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    state.ResumeTiming();
    {
      StringLineSource keyboard(keys);
      FdUnit screen(fd);
      if (run_program(*e->variant, keyboard, screen) != 0) state.SkipWithError("run failed");
    }
    state.PauseTiming();
    bytes = lseek(fd, 0, SEEK_END);
    ::close(fd);
    state.ResumeTiming();
  }
  state.counters["screen_bytes"] = double(bytes);
  std::filesystem::current_path(here);
  std::filesystem::remove_all(dir);
}

template <class M>
void register_model(const char* name) {
  benchmark::RegisterBenchmark((std::string("FY/") + name).c_str(), BM_FY<M>);
  benchmark::RegisterBenchmark((std::string("FY_chained/") + name).c_str(), BM_FY_chained<M>);
  benchmark::RegisterBenchmark((std::string("ERROR/") + name).c_str(), BM_ERROR<M>, true)
      ->Arg(15)->Arg(60)->Arg(100)->Complexity(benchmark::oN);
  benchmark::RegisterBenchmark((std::string("ERROR_plain/") + name).c_str(), BM_ERROR<M>, false)
      ->Arg(15)->Arg(60)->Arg(100)->Complexity(benchmark::oN);
}

const bool registered = [] {
  register_model<Varso>("VARSO");
  register_model<Brelkan>("BRELKAN");
  register_model<Querval>("QUERVAL");
  register_model<Fadriel>("FADRIEL");
  register_model<Pivraxen>("PIVRAXEN");
  register_model<Solkar>("SOLKAR");
  for (const Example& e : EXAMPLES) {
    benchmark::RegisterBenchmark((std::string("Search/") + e.dir).c_str(), BM_Search, &e)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("CONFINT/") + e.dir).c_str(), BM_CONFINT, &e)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("Run/") + e.dir).c_str(), BM_Run, &e)
        ->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace kin

BENCHMARK_MAIN();
