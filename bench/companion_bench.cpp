// The companion's fits beside the SciPy peer (bench/peer_companion.py), on the same 200
// generated two-parameter curves of 20 to 40 points, both on one core, in one run:
// plain fits, and fits with standard errors and every profile interval. Then the cost of
// one fit at 20, 200 and 2000 observations. After a pass to warm up, the two sides take
// turns, a pass each, and each figure is the median over the rounds.
//
// Usage: kin_companion_bench [peer script] (default: the source tree's bench/peer_companion.py)

#include <sched.h>
#include <sys/wait.h>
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

// The peer as a child process on two pipes: one pass over the curves per request.
class Peer {
 public:
  Peer(const std::string& script, const std::string& csv, int cpu) {
    int to[2], from[2];
    if (pipe(to) != 0 || pipe(from) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to[0], 0);
      dup2(from[1], 1);
      close(to[1]);
      close(from[0]);
      const std::string core = std::to_string(cpu);
      execl("/usr/bin/python3", "python3", script.c_str(), csv.c_str(), core.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to[0]);
    close(from[1]);
    in_ = fdopen(to[1], "w");
    out_ = fdopen(from[0], "r");
    if (!out_ || std::fscanf(out_, "%lf", &startup_) != 1) startup_ = -1;
  }
  ~Peer() {
    if (in_) std::fclose(in_);
    if (out_) std::fclose(out_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool ok() const { return startup_ >= 0; }
  double startup() const { return startup_; }
  // Seconds per curve of one pass; inner fits per curve in inner. Negative on failure.
  double pass(bool profiles, double* inner) {
    if (!ok()) return -1;
    std::fprintf(in_, "%s\n", profiles ? "full" : "plain");
    std::fflush(in_);
    double seconds = -1;
    if (std::fscanf(out_, "%lf %lf", &seconds, inner) != 2) startup_ = -1;
    return ok() ? seconds : -1;
  }

 private:
  pid_t pid_ = -1;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  double startup_ = -1;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Rounds of one pass each side, one after the other, so that a stretch in which the
// machine is slower falls on both sides alike; the medians, and the median of the
// rounds' ratios of rates.
struct SideBySide {
  double ours = 0, peer = 0, ratio = 0, inner = 0;
  int failures = 0;
};

SideBySide side_by_side(const std::vector<ka::Curve>& curves, bool profiles, Peer& peer, int rounds,
                        double min_seconds) {
  SideBySide out;
  double inner = 0;
  time_pass(curves, profiles, 0);  // to warm up, each side
  peer.pass(profiles, &inner);
  std::vector<double> ours, theirs, ratios;
  for (int r = 0; r < rounds; ++r) {
    const Timing t = time_pass(curves, profiles, min_seconds);
    out.failures += t.failures;
    ours.push_back(t.per_fit);
    const double p = peer.pass(profiles, &inner);
    if (p > 0) {
      theirs.push_back(p);
      ratios.push_back(p / t.per_fit);
    }
  }
  out.ours = median(ours);
  out.peer = median(theirs);
  out.ratio = median(ratios);
  out.inner = inner;
  return out;
}

// A fit's cost alone: a pass to warm up, then the median of five timed passes.
double time_alone(const std::vector<ka::Curve>& curves, bool profiles, double min_seconds) {
  time_pass(curves, profiles, 0);
  std::vector<double> v;
  for (int r = 0; r < 5; ++r) v.push_back(time_pass(curves, profiles, min_seconds).per_fit);
  return median(v);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string script = argc > 1 ? argv[1] : std::string(KIN_SOURCE_DIR) + "/bench/peer_companion.py";
  // One core for both sides: this process and the peer it starts.
  const int cpu = sched_getcpu();
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);

  const Generated g = generate(200, 20261223);
  const std::string csv = "/tmp/kin_companion_bench_" + std::to_string(getpid()) + ".csv";
  write_csv(g.curves, csv);
  Peer peer(script, csv, cpu);
  if (!peer.ok()) {
    std::printf("peer: could not run /usr/bin/python3 %s\n", script.c_str());
    std::remove(csv.c_str());
    return 1;
  }
  const SideBySide plain = side_by_side(g.curves, false, peer, 7, 0.15);
  const SideBySide full = side_by_side(g.curves, true, peer, 5, 0.3);
  std::remove(csv.c_str());
  std::printf("one core (%d), rounds of one pass each side in turn, medians:\n", cpu);
  std::printf("plain fit: companion %.1f us, peer %.1f us (SciPy least_squares, lambertw, analytic Jacobian);"
              " ratio of rates %.1fx (failures %d)\n", plain.ours * 1e6, plain.peer * 1e6, plain.ratio, plain.failures);
  std::printf("with SEs and all profile intervals: companion %.1f us, peer %.1f us (brentq profiles, %.1f inner"
              " fits per curve); ratio of rates %.1fx (failures %d)\n", full.ours * 1e6, full.peer * 1e6, full.inner,
              full.ratio, full.failures);
  std::printf("peer start-up %.3f s\n", peer.startup());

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
    const double a = time_alone(one, false, 0.1), b = time_alone(one, true, 0.1);
    std::printf("n = %4d: plain %8.1f us (%.0f ns per observation), with profiles %9.1f us (%.0f ns per observation)\n",
                n, a * 1e6, a * 1e9 / n, b * 1e6, b * 1e9 / n);
  }
  return 0;
}
