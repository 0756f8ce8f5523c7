// S(t) of the two laws beyond the programs' beside the two-parameter law's, per
// observation, as a fit asks for it: one curve of 60 observations evaluated again and
// again at parameters that move a little each time (the roots of the last evaluation at
// hand), with the derivatives (Jacobian) and without (the objective alone), and cold (no
// roots at hand: each search from the measurement). The laws take turns, round after
// round; the figure is the median of the rounds.
//   kin_laws_bench [--benchmark_min_time=0.2]

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "kinetics/analysis.hpp"
#include "kinetics/analysis/curve_eval.hpp"

namespace ka = kin::analysis;

namespace {

constexpr int N = 60;
constexpr double S0 = 100;

struct Law {
  const char* name;
  std::vector<double> p;
};

// The two-parameter law and the two beside it, at about 80% conversion by 12 h.
const Law LAWS[] = {{"solkar", {30, 12}},
                    {"inactivation", {30, 14, 0.05}},
                    {"product-inhibition", {30, 12, 300}},
                    {"product-inhibition-KP-below-KS", {30, 12, 20}}};

const ka::ModelInfo& model_of(const Law& law) {
  const std::string name = law.name;
  return *ka::find_model(name.rfind("product-inhibition", 0) == 0 ? "product-inhibition" : name);
}

std::vector<double> times() {
  std::vector<double> t;
  for (int i = 1; i <= N; ++i) t.push_back(12.0 * i / N);
  return t;
}

void bench(benchmark::State& state, const Law& law, bool derivatives, bool warm_roots) {
  const ka::ModelInfo& m = model_of(law);
  const std::vector<double> t = times();
  const std::vector<double> c = ka::concentrations(m, law.p, S0, 0, t);
  std::vector<double> S(N), dS(N * ka::MAX_NP), y(N), Sw(N);
  ka::Warm warm{y.data(), Sw.data(), false};
  double p[ka::MAX_NP] = {};
  long k = 0;
  for (auto _ : state) {
    // A new point each time, every parameter up to 1E-4 off, as the last steps of a fit.
    const double f = 1 + 1e-4 * std::sin(0.7 * static_cast<double>(++k));
    for (std::size_t j = 0; j < law.p.size(); ++j) p[j] = law.p[j] * (j % 2 ? 2 - f : f);
    if (!warm_roots) warm.valid = false;
    ka::evaluate_curve(m, p, S0, 0, t, c, S.data(), derivatives ? dS.data() : nullptr, &warm);
    benchmark::DoNotOptimize(S.data());
    benchmark::ClobberMemory();
  }
  state.counters["per_obs"] =
      benchmark::Counter(N, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The laws' S(t) agree where they are the two-parameter law (kinact -> 0, KP -> infinity):
// a mismatch voids the run.
bool agree() {
  const std::vector<double> t = times();
  const std::vector<double> a = ka::concentrations(*ka::find_model("solkar"), std::vector<double>{30, 12}, S0, 0, t);
  const std::vector<double> b =
      ka::concentrations(*ka::find_model("inactivation"), std::vector<double>{30, 12, 1e-13}, S0, 0, t);
  const std::vector<double> d =
      ka::concentrations(*ka::find_model("product-inhibition"), std::vector<double>{30, 12, 1e13}, S0, 0, t);
  for (int i = 0; i < N; ++i)
    if (std::fabs(a[i] - b[i]) > 1e-9 || std::fabs(a[i] - d[i]) > 1e-9) {
      std::fprintf(stderr, "laws_bench: the laws disagree at t = %g: %.17g %.17g %.17g\n", t[i], a[i], b[i], d[i]);
      return false;
    }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!agree()) return 1;
  const int rounds = 9;
  for (int r = 0; r < rounds; ++r)
    for (const Law& law : LAWS)
      for (const auto& [what, derivatives, warm] :
           {std::tuple{"jacobian", true, true}, std::tuple{"objective", false, true}, std::tuple{"cold", true, false}})
        benchmark::RegisterBenchmark((std::string(law.name) + "/" + what + "/round" + std::to_string(r)).c_str(),
                                     [&law, derivatives, warm](benchmark::State& s) { bench(s, law, derivatives, warm); });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
