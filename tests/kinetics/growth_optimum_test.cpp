// Seeded growth curves as a laboratory measures them (the yield law, KS 5-50 mg/L, YLD
// 0.1-1, Umax 0.1-1 per hour, S0 100, X0 10, 20-40 points to 90% conversion, noise 2% of
// S0): `batch` and `fit` reach the same optimum, which an independent multi-start
// minimisation confirms, and the profile ends lie where an independent profile with
// restarts crosses its threshold.
//
// Nothing independent here shares code with the analysis: S(t) is this file's own
// safeguarded Newton solve of the integrated law, the minimiser is this file's own
// Levenberg-Marquardt with central differences in log-parameters, restarted from a grid.

#include <gtest/gtest.h>

#include <boost/math/distributions/fisher_f.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "batch/batch_curves.hpp"
#include "kinetics/analysis.hpp"
#include "commands/fit_args.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

using Theta = std::array<double, 3>;  // ln KS, ln YLD, ln Umax

constexpr double S0 = 100, X0 = 10;

struct Data {
  std::vector<double> t, c;
};

// The yield law in y = ln S: F(y) = (1 + Q) ln(XB/X0) + Q ln(S0/S) - Umax t, with
// XB = X0 + YLD (S0 - S) and Q = KS YLD/(X0 + YLD S0); F falls as y grows.
struct Law {
  double ks, yld, umax, q;
  explicit Law(const Theta& th)
      : ks(std::exp(std::max(th[0], -60.0))), yld(std::exp(th[1])), umax(std::exp(th[2])),
        q(ks * yld / (X0 + yld * S0)) {}
  double G(double y) const {  // F + Umax t
    const double S = std::exp(y);
    return (1 + q) * std::log1p(yld * (S0 - S) / X0) + q * (std::log(S0) - y);
  }
  double dG(double y) const {
    const double S = std::exp(y);
    return -(1 + q) * yld * S / (X0 + yld * (S0 - S)) - q;
  }
  // ln S(t): Newton on G(y) = Umax t inside a bracket that every step keeps, from `from`
  // (at or above the root: the root of an earlier time).
  double log_S(double t, double from) const {
    const double target = umax * t;
    double hi = std::min(from, std::log(S0)), lo = hi - 0.5;
    if (!(target > 0)) return std::log(S0);
    while (G(lo) < target) {
      hi = lo;
      lo -= 2 * (std::log(S0) - lo);
      if (lo < -740) return -INFINITY;
    }
    double y = hi;
    for (int i = 0; i < 100; ++i) {
      const double f = G(y) - target;
      if (f > 0) lo = y; else hi = y;
      const double step = f / dG(y);
      if (!(std::fabs(step) > 1e-14)) break;
      const double next = y - step;
      y = next > lo && next < hi ? next : 0.5 * (lo + hi);
    }
    return y;
  }
  // The model at every time, in increasing order of time.
  void curve(const std::vector<double>& t, std::vector<double>& S) const {
    S.resize(t.size());
    double y = std::log(S0);
    for (std::size_t i = 0; i < t.size(); ++i) {
      y = log_S(t[i], y);
      S[i] = std::exp(y);
    }
  }
};

double rss(const Data& d, const Theta& th) {
  thread_local std::vector<double> S;
  Law(th).curve(d.t, S);
  double s = 0;
  for (std::size_t i = 0; i < d.t.size(); ++i) s += (d.c[i] - S[i]) * (d.c[i] - S[i]);
  return std::isfinite(s) ? s : INFINITY;
}

// Levenberg-Marquardt on the free entries of th (free[j]), central differences.
double minimise(const Data& d, Theta& th, const std::array<bool, 3>& free) {
  const std::size_t n = d.t.size();
  auto residuals = [&](const Theta& x, std::vector<double>& r) {
    Law(x).curve(d.t, r);
    for (std::size_t i = 0; i < n; ++i) r[i] = d.c[i] - r[i];
  };
  std::vector<double> r, rp, rm;
  double cost = rss(d, th), lambda = 1e-3;
  for (int it = 0, quiet = 0; it < 200 && quiet < 2; ++it) {
    residuals(th, r);
    std::array<std::vector<double>, 3> J;
    for (int j = 0; j < 3; ++j) {
      if (!free[j]) continue;
      Theta a = th, b = th;
      a[j] += 1e-6;
      b[j] -= 1e-6;
      residuals(a, rp);
      residuals(b, rm);
      J[j].resize(n);
      for (std::size_t i = 0; i < n; ++i) J[j][i] = (rp[i] - rm[i]) / 2e-6;
    }
    double A[3][3] = {}, g[3] = {};
    for (int a = 0; a < 3; ++a) {
      if (!free[a]) {
        A[a][a] = 1;
        continue;
      }
      for (int b = 0; b < 3; ++b)
        if (free[b])
          for (std::size_t i = 0; i < n; ++i) A[a][b] += J[a][i] * J[b][i];
      for (std::size_t i = 0; i < n; ++i) g[a] += J[a][i] * r[i];
    }
    bool accepted = false;
    while (!accepted && lambda < 1e14) {
      // (A + lambda diag A) h = -g by Gaussian elimination.
      double M[3][4];
      for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) M[a][b] = A[a][b] + (a == b ? lambda * std::max(A[a][a], 1e-30) : 0);
        M[a][3] = free[a] ? -g[a] : 0;
      }
      for (int k = 0; k < 3; ++k)
        for (int a = k + 1; a < 3; ++a) {
          const double f = M[a][k] / M[k][k];
          for (int b = k; b < 4; ++b) M[a][b] -= f * M[k][b];
        }
      double h[3];
      for (int a = 2; a >= 0; --a) {
        h[a] = M[a][3];
        for (int b = a + 1; b < 3; ++b) h[a] -= M[a][b] * h[b];
        h[a] /= M[a][a];
      }
      Theta next = th;
      for (int j = 0; j < 3; ++j)
        if (free[j]) next[j] = std::max(th[j] + h[j], j == 0 ? -60.0 : -30.0);
      const double c = rss(d, next);
      if (c < cost) {
        quiet = (cost - c) < 1e-12 * cost ? quiet + 1 : 0;
        th = next;
        cost = c;
        lambda = std::max(lambda / 3, 1e-12);
        accepted = true;
      } else {
        lambda *= 4;
      }
    }
    if (!accepted) break;
  }
  return cost;
}

// The best of a grid of starts over the free entries, the most promising refined.
constexpr std::size_t REFINED = 4;
double best_of_grid(const Data& d, Theta& th, const std::array<bool, 3>& free,
                    const std::vector<Theta>& extra = {}) {
  static const std::array<std::vector<double>, 3> levels = {
      std::vector<double>{0.01, 0.3, 3, 30, 300}, {0.03, 0.1, 0.3, 1, 3}, {0.03, 0.1, 0.3, 1, 3}};
  std::vector<std::pair<double, Theta>> starts;
  for (double a : free[0] ? levels[0] : std::vector<double>{std::exp(th[0])})
    for (double b : free[1] ? levels[1] : std::vector<double>{std::exp(th[1])})
      for (double u : free[2] ? levels[2] : std::vector<double>{std::exp(th[2])}) {
        const Theta x{std::log(a), std::log(b), std::log(u)};
        starts.push_back({rss(d, x), x});
      }
  for (Theta x : extra) {
    for (int j = 0; j < 3; ++j)
      if (!free[j]) x[j] = th[j];
    starts.push_back({rss(d, x), x});
  }
  std::sort(starts.begin(), starts.end(), [](auto& a, auto& b) { return a.first < b.first; });
  double best = INFINITY;
  for (std::size_t k = 0; k < std::min<std::size_t>(REFINED, starts.size()); ++k) {
    Theta x = starts[k].second;
    const double c = minimise(d, x, free);
    if (c < best) {
      best = c;
      th = x;
    }
  }
  // Every given start refined as well: the neighbours' optima of a profile.
  for (std::size_t k = REFINED; k < starts.size(); ++k) {
    if (starts[k].second == Theta{}) continue;
    bool given = false;
    for (const Theta& x : extra) given = given || x == starts[k].second;
    if (!given) continue;
    Theta x = starts[k].second;
    const double c = minimise(d, x, free);
    if (c < best) {
      best = c;
      th = x;
    }
  }
  return best;
}

struct GrowthSet {
  std::vector<Data> data;
  std::vector<std::string> files;
};

// The curves of the recipe, written as CSV files.
GrowthSet growth_curves(const ScratchDir& dir, int count, unsigned seed) {
  GrowthSet set;
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> ks(5, 50), yld(0.1, 1), umax(0.1, 1);
  std::uniform_int_distribution<int> points(20, 40);
  std::normal_distribution<double> noise(0, 0.02 * S0);
  for (int k = 0; k < count; ++k) {
    const Law law({std::log(ks(rng)), std::log(yld(rng)), std::log(umax(rng))});
    const int m = points(rng);
    const double t90 = law.G(std::log(0.1 * S0)) / law.umax;
    Data d;
    std::string text = fmt::format("# x0 = {}\n# time-unit = h\ntime,S\n0,{}\n", X0, S0);
    for (int i = 1; i <= m; ++i) d.t.push_back(t90 * i / m);
    law.curve(d.t, d.c);
    for (int i = 0; i < m; ++i) {
      d.c[i] = std::max(d.c[i] + noise(rng), 0.01);
      text += fmt::format("{},{}\n", d.t[i], d.c[i]);
    }
    // The file holds the numbers the analysis reads: the data here are those, rounded
    // to the shortest text that gives them back.
    const std::string name = fmt::format("g{:03d}.csv", k);
    dir.write(name, text);
    set.files.push_back(dir.file(name));
    set.data.push_back(std::move(d));
  }
  return set;
}

struct FrontEnds {
  analysis::Result batch, fit;
};

// One file fitted as `kinetics batch --model varso` and as `kinetics fit --model varso`
// fit it: the same reading, assembly and analysis calls.
FrontEnds fit_both(const std::string& file, bool profiles) {
  cli::FitArgs args;
  args.input.model = "varso";
  const analysis::ModelInfo& model = *analysis::find_model("varso");
  const std::vector<cli::BatchCurve> curves = cli::read_batch_curves({file}, {{file, args.input}}, model, 1);
  const cli::FittedCurve batch = cli::fit_batch_curve(curves.at(0), model, {args, profiles});
  cli::Assembly a = cli::assemble_files(args, {file});
  a.options.profiles = profiles;
  FrontEnds out{batch.result.value_or(analysis::Result{}), analysis::analyse(a.problem, a.options)};
  return out;
}

TEST(GrowthOptimum, BatchAndFitReachTheIndependentOptimum) {
  ScratchDir dir;
  const GrowthSet set = growth_curves(dir, 150, 20231);
  int below_independent = 0;
  for (std::size_t k = 0; k < set.files.size(); ++k) {
    const FrontEnds r = fit_both(set.files[k], false);
    ASSERT_EQ(r.batch.parameters.size(), 3u) << set.files[k] << ": " << r.batch.message;
    Theta independent{};
    const double best = best_of_grid(set.data[k], independent, {true, true, true});
    const std::string where = fmt::format("{}: batch RSS {} KS {}, fit RSS {} KS {}, independent RSS {} KS {}",
                                          set.files[k], r.batch.rss, r.batch.parameters[0].value, r.fit.rss,
                                          r.fit.parameters[0].value, best, std::exp(independent[0]));
    EXPECT_EQ(r.batch.termination, analysis::Termination::converged) << where;
    EXPECT_NEAR(r.batch.rss, r.fit.rss, 1e-9 * r.fit.rss) << where;
    // Never above the independent optimum; below it only where its grid missed.
    EXPECT_LE(r.batch.rss, best * (1 + 1e-9)) << where;
    if (r.batch.rss < best * (1 - 1e-6)) ++below_independent;
  }
  EXPECT_LE(below_independent, 2) << "the independent minimiser is too weak to check the analysis";
}

// The profile of parameter j at ln-value v: the RSS minimised over the other two, from
// the optimum's values and from a grid of restarts.
double independent_profile(const Data& d, const Theta& optimum, int j, double v) {
  Theta th = optimum;
  th[j] = v;
  std::array<bool, 3> free{true, true, true};
  free[j] = false;
  return best_of_grid(d, th, free, {optimum});
}

// Under the sanitizers every fit costs ten times as much: fewer curves.
#if defined(__SANITIZE_ADDRESS__)
constexpr int PROFILED_CURVES = 40;
#else
constexpr int PROFILED_CURVES = 100;
#endif

TEST(GrowthOptimum, ProfileEndsLieWhereAnIndependentProfileCrossesItsThreshold) {
  ScratchDir dir;
  const GrowthSet set = growth_curves(dir, PROFILED_CURVES, 20232);
  // 4E-4 inside each end (in the log-parameter) the profile lies below the threshold,
  // 4E-4 outside above it: an end found by an inner fit lost in another valley lies far
  // inside. (The ends are sought to 1E-4. With S(t) rounded at tiny yields a few ends fell
  // short by up to 8E-4, and here KS's lower end of g079 lay where the profile is 1 above
  // the threshold; of 300 such curves' ends none falls short now.)
  constexpr double D = 4e-4;
  int ends = 0;
  for (std::size_t k = 0; k < set.files.size(); ++k) {
    const FrontEnds r = fit_both(set.files[k], true);
    ASSERT_EQ(r.batch.parameters.size(), 3u) << set.files[k] << ": " << r.batch.message;
    EXPECT_NEAR(r.batch.rss, r.fit.rss, 1e-9 * r.fit.rss) << set.files[k];
    const Data& d = set.data[k];
    Theta optimum{};
    for (int j = 0; j < 3; ++j) optimum[j] = std::log(r.batch.parameters[j].value);
    const int n = static_cast<int>(d.t.size()), dof = n - 3;
    const double F = boost::math::quantile(boost::math::fisher_f_distribution<double>(1, dof), 0.95);
    const double threshold = r.batch.rss * (1 + F / dof);
    for (int j = 0; j < 3; ++j) {
      const analysis::ParameterResult& p = r.batch.parameters[j];
      for (const auto& [end, outward] : {std::pair{p.profile.lower, -1.0}, std::pair{p.profile.upper, 1.0}}) {
        if (!end) continue;
        ++ends;
        const double v = std::log(*end);
        const double inside = independent_profile(d, optimum, j, v - outward * D);
        const double outside = independent_profile(d, optimum, j, v + outward * D);
        const std::string where = fmt::format("{}: {} {} end {} (threshold {}, profile {} inside, {} outside)",
                                              set.files[k], p.name, outward < 0 ? "lower" : "upper", *end, threshold,
                                              inside, outside);
        EXPECT_LT(inside, threshold) << where;
        EXPECT_GT(outside, threshold) << where;
      }
    }
  }
  EXPECT_GT(ends, 100);
}

TEST(GrowthOptimum, ProfileEndsWhereTheInnerFitsRunToTinyYields) {
  // A curve of the companion benchmark's (KS 20.9, YLD 0.058, Umax 0.40 at the optimum)
  // whose profile of KS, lowered, runs along the valley where YLD and Umax fall together to
  // 1E-10 and below. There the programs' form of the law, ln of XB/X0, rounds by up to
  // 1.7 mg/L and showed the inner fits minima that are not there: KS's lower end came out
  // at 1.26 mg/L (batch; 0.70 from fit) where the profile lies 10 to 16 above the threshold.
  ScratchDir dir;
  const std::string text =
      "# time-unit = h\n# s0 = 100.0\n# x0 = 10.0\ntime,S\n"
    "0.0669698515779961,95.9890288442328\n"
    "0.1339397031559922,93.90130462161346\n"
    "0.20090955473398833,89.28570837616827\n"
    "0.2678794063119844,84.30936239271502\n"
    "0.3348492578899806,79.82774599818457\n"
    "0.40181910946797667,76.84547154426188\n"
    "0.4687889610459728,72.2736483421617\n"
    "0.5357588126239688,66.46583403553518\n"
    "0.602728664201965,65.54036328582215\n"
    "0.6696985157799612,60.40766281075426\n"
    "0.7366683673579573,56.44689580771825\n"
    "0.8036382189359533,48.841904905827185\n"
    "0.8706080705139495,47.42510318230104\n"
    "0.9375779220919456,42.34993398830719\n"
    "1.0045477736699417,40.63434037130241\n"
    "1.0715176252479377,32.08628159174687\n"
    "1.1384874768259339,29.248794089516803\n"
    "1.20545732840393,33.65979701388225\n"
    "1.272427179981926,24.521212649131535\n"
    "1.3393970315599224,20.90807834102354\n"
    "1.4063668831379184,16.716166242803382\n"
    "1.4733367347159145,11.088291342265745\n"
    "1.5403065862939105,11.428595350895314\n"
    "1.6072764378719067,10.86143767184284\n";
  dir.write("c0410.csv", text);
  Data d;
  for (std::size_t at = text.find("time,S\n") + 7; at < text.size(); at = text.find('\n', at) + 1) {
    d.t.push_back(std::stod(text.substr(at)));
    d.c.push_back(std::stod(text.substr(text.find(',', at) + 1)));
  }
  const FrontEnds r = fit_both(dir.file("c0410.csv"), true);
  ASSERT_EQ(r.batch.parameters.size(), 3u) << r.batch.message;
  Theta optimum{};
  for (int j = 0; j < 3; ++j) optimum[j] = std::log(r.batch.parameters[j].value);
  // Restarts along the valley as well, Umax/YLD held near the optimum's.
  std::vector<Theta> valley;
  for (double ly = -30; ly <= 0; ly += 2) valley.push_back({0, ly, ly + optimum[2] - optimum[1]});
  const double F = boost::math::quantile(boost::math::fisher_f_distribution<double>(1, 21), 0.95);
  const double threshold = r.batch.rss * (1 + F / 21);
  const analysis::ParameterResult& ks = r.batch.parameters[0];
  ASSERT_TRUE(ks.profile.lower && ks.profile.upper);
  constexpr double D = 2e-3;
  for (const auto& [end, outward] : {std::pair{*ks.profile.lower, -1.0}, std::pair{*ks.profile.upper, 1.0}}) {
    for (const double side : {-1.0, 1.0}) {
      Theta th = optimum;
      th[0] = std::log(end) + side * outward * D;
      const double rss = best_of_grid(d, th, {false, true, true}, valley);
      EXPECT_EQ(rss < threshold, side < 0) << "KS end " << end << (side < 0 ? " inside" : " outside") << ": profile "
                                           << rss << ", threshold " << threshold;
    }
  }
  EXPECT_NEAR(*ks.profile.lower, 2.23, 0.01);
}

}  // namespace
}  // namespace kin::test
