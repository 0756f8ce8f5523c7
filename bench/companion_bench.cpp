// The companion's fits beside the SciPy peer (bench/peer_companion.py), on the same 200
// generated two-parameter curves of 20 to 40 points, both on one core, in one run:
// plain fits, and fits with standard errors and every profile interval. Then the cost of
// one fit at 20, 200 and 2000 observations. Each side makes a pass to warm up and gives the
// median of its timed passes.
//
// Usage: kin_companion_bench [peer script] (default: the source tree's bench/peer_companion.py)

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kinetics/analysis.hpp"

namespace ka = kin::analysis;

namespace {

struct Generated {
  std::vector<ka::Curve> curves;
  std::vector<double> ks, umax;
};

// KS 10 to 200 mg/L, Umax 1 to 20 mg/L/h, S0 100, up to about 80% conversion, noise of
// 1% of S0: curves on which both parameters are determined.
Generated generate(int count, unsigned seed) {
  Generated g;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> ks(10, 200), umax(1, 20);
  std::uniform_int_distribution<int> points(20, 40);
  std::normal_distribution<double> noise(0, 1.0);
  const ka::ModelInfo& solkar = *ka::find_model("solkar");
  for (int k = 0; k < count; ++k) {
    const double K = ks(rng), U = umax(rng), s0 = 100;
    // Time to 80% conversion: K ln 5 + 80 = U t.
    const double last = (K * std::log(5.0) + 80) / U;
    const int n = points(rng);
    ka::Curve c;
    c.label = "curve" + std::to_string(k);
    c.s0 = s0;
    for (int i = 1; i <= n; ++i) c.t.push_back(last * i / n);
    const double p[2] = {K, U};
    c.c = ka::concentrations(solkar, p, s0, 0, c.t);
    for (double& v : c.c) v += noise(rng);
    g.curves.push_back(c);
    g.ks.push_back(K);
    g.umax.push_back(U);
  }
  return g;
}

void write_csv(const std::vector<ka::Curve>& curves, const std::string& path) {
  std::ofstream out(path);
  out << "curve,s0,t,c\n";
  out.precision(17);
  for (std::size_t k = 0; k < curves.size(); ++k)
    for (std::size_t i = 0; i < curves[k].t.size(); ++i)
      out << k << ',' << curves[k].s0 << ',' << curves[k].t[i] << ',' << curves[k].c[i] << '\n';
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Timing {
  double per_fit = 0;  // seconds
  int failures = 0;
  double checksum = 0;
};

// Repeats the whole set until at least min_seconds have passed; the time per fit.
Timing time_pass(const std::vector<ka::Curve>& curves, bool profiles, double min_seconds) {
  ka::Options o;
  o.programs_result = false;
  o.profiles = profiles;
  Timing t;
  long fits = 0;
  const auto t0 = std::chrono::steady_clock::now();
  do {
    for (const ka::Curve& c : curves) {
      ka::Problem pb;
      pb.model = ka::find_model("solkar");
      pb.curves.push_back(c);
      const ka::Result r = ka::analyse(pb, o);
      if (r.termination != ka::Termination::converged) ++t.failures;
      t.checksum += r.rss;
      ++fits;
    }
  } while (seconds_since(t0) < min_seconds);
  t.per_fit = seconds_since(t0) / fits;
  return t;
}

// As the peer does: a pass to warm up, then the median of ROUNDS timed passes.
inline constexpr int ROUNDS = 5;
Timing time_fits(const std::vector<ka::Curve>& curves, bool profiles, double min_seconds) {
  time_pass(curves, profiles, 0);
  std::vector<Timing> rounds;
  for (int r = 0; r < ROUNDS; ++r) rounds.push_back(time_pass(curves, profiles, min_seconds / ROUNDS));
  std::sort(rounds.begin(), rounds.end(), [](const Timing& a, const Timing& b) { return a.per_fit < b.per_fit; });
  return rounds[ROUNDS / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string peer = argc > 1 ? argv[1] : std::string(KIN_SOURCE_DIR) + "/bench/peer_companion.py";
  // One core for both sides: this process and the peer it starts.
  const int cpu = sched_getcpu();
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);

  const Generated g = generate(200, 20261223);
  const std::string csv = "/tmp/kin_companion_bench_" + std::to_string(getpid()) + ".csv";
  write_csv(g.curves, csv);

  const Timing plain = time_fits(g.curves, false, 1.0);
  const Timing full = time_fits(g.curves, true, 2.0);
  std::printf("companion (one core %d): plain fit %.1f us, fit with SEs and all profile intervals %.1f us"
              " (failures %d, %d)\n", cpu, plain.per_fit * 1e6, full.per_fit * 1e6, plain.failures, full.failures);

  const std::string command = "/usr/bin/python3 " + peer + " " + csv + " " + std::to_string(cpu);
  std::FILE* p = popen(command.c_str(), "r");
  double peer_plain = 0, peer_full = 0, peer_start = 0, peer_inner = 0;
  if (p) {
    if (std::fscanf(p, "%lf %lf %lf %lf", &peer_start, &peer_plain, &peer_full, &peer_inner) != 4) peer_plain = 0;
    pclose(p);
  }
  std::remove(csv.c_str());
  if (peer_plain > 0) {
    std::printf("peer (SciPy least_squares, lambertw, analytic Jacobian; brentq profiles): plain fit %.1f us,"
                " with SEs and profiles %.1f us (%.1f inner fits per curve); start-up %.3f s\n",
                peer_plain * 1e6, peer_full * 1e6, peer_inner, peer_start);
    std::printf("ratio of rates, per core: plain %.1fx, with profiles %.1fx\n", peer_plain / plain.per_fit,
                peer_full / full.per_fit);
  } else {
    std::printf("peer: could not run %s\n", command.c_str());
  }

  // Cost in the number of observations: one curve at 20, 200 and 2000 points.
  const ka::ModelInfo& solkar = *ka::find_model("solkar");
  for (int n : {20, 200, 2000}) {
    ka::Curve c;
    c.label = "scaling";
    c.s0 = 100;
    for (int i = 1; i <= n; ++i) c.t.push_back(30.0 * i / n);
    const double par[2] = {30, 5};
    c.c = ka::concentrations(solkar, par, 100, 0, c.t);
    std::mt19937 rng(n);
    std::normal_distribution<double> noise(0, 1.0);
    for (double& v : c.c) v += noise(rng);
    const std::vector<ka::Curve> one{c};
    const Timing a = time_fits(one, false, 0.3), b = time_fits(one, true, 0.3);
    std::printf("n = %4d: plain %8.1f us (%.0f ns per observation), with profiles %9.1f us (%.0f ns per observation)\n",
                n, a.per_fit * 1e6, a.per_fit * 1e9 / n, b.per_fit * 1e6, b.per_fit * 1e9 / n);
  }
  return 0;
}
