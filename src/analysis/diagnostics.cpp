#include "kinetics/analysis/diagnostics.hpp"

#include <algorithm>
#include <boost/math/distributions/fisher_f.hpp>
#include <cmath>
#include <math.h>  // lgamma_r
#include <map>
#include <numeric>
#include <vector>

#include "kinetics/analysis/curve_eval.hpp"

namespace kin::analysis {

namespace {

// ln m! for m = 0..n, the same lgamma values each time: the sum of the runs test's
// probabilities asks for them some ten times per number of runs, and lgamma is dear.
const std::vector<double>& log_factorials(int n) {
  thread_local std::vector<double> table;
  // lgamma_r, not lgamma: lgamma sets the process's signgam, a race when curves are
  // fitted on several threads.
  int sign = 0;
  for (int m = static_cast<int>(table.size()); m <= n; ++m) table.push_back(::lgamma_r(m + 1.0, &sign));
  return table;
}

// ln C(n, k), exact enough for the sums of probabilities below.
double log_choose(int n, int k) {
  if (k < 0 || k > n) return -INFINITY;
  const std::vector<double>& lf = log_factorials(n);
  return lf[n] - lf[k] - lf[n - k];
}

// P(R = r) for a random order of n1 signs of one kind and n2 of the other: 2k runs need k
// runs of each, 2k + 1 runs k + 1 of one kind and k of the other.
double runs_probability(int r, int n1, int n2) {
  const double total = log_choose(n1 + n2, n1);
  const int k = r / 2;
  if (r % 2 == 0) return 2 * std::exp(log_choose(n1 - 1, k - 1) + log_choose(n2 - 1, k - 1) - total);
  return std::exp(log_choose(n1 - 1, k) + log_choose(n2 - 1, k - 1) - total) +
         std::exp(log_choose(n1 - 1, k - 1) + log_choose(n2 - 1, k) - total);
}

// The model's residuals of curve k at theta, in time order.
std::vector<double> residuals_in_time_order(const Problem& problem, const ParameterSlots& slots,
                                            const Eigen::VectorXd& theta, int k) {
  const Curve& c = problem.curves[k];
  double p[MAX_NP] = {};
  curve_parameters(slots, theta.data(), k, p);
  std::vector<double> S(c.t.size());
  evaluate_curve(*problem.model, p, c.s0, c.second, c.t, c.c, S.data(), nullptr);
  std::vector<std::size_t> order(c.t.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return c.t[a] < c.t[b]; });
  std::vector<double> e;
  for (std::size_t i : order) e.push_back(c.c[i] - S[i]);
  return e;
}

}  // namespace

RunsTest runs_test(std::span<const double> residuals) {
  RunsTest t;
  int last = 0;
  for (double e : residuals) {
    const int sign = e > 0 ? 1 : (e < 0 ? -1 : 0);
    if (sign == 0) continue;
    (sign > 0 ? t.positive : t.negative)++;
    if (sign != last) ++t.runs;
    last = sign;
  }
  if (t.positive == 0 || t.negative == 0) return t;
  double p = 0;
  for (int r = 2; r <= t.runs; ++r) p += runs_probability(r, t.positive, t.negative);
  t.p_value = std::min(1.0, p);
  return t;
}

std::optional<double> lag1_autocorrelation(std::span<const double> e) {
  const std::size_t n = e.size();
  if (n < 3) return std::nullopt;
  double m = 0;
  for (double v : e) m += v;
  m /= static_cast<double>(n);
  double num = 0, den = 0;
  for (std::size_t i = 0; i < n; ++i) {
    den += (e[i] - m) * (e[i] - m);
    if (i + 1 < n) num += (e[i] - m) * (e[i + 1] - m);
  }
  if (!(den > 0)) return std::nullopt;
  return num / den;
}

std::optional<LackOfFit> lack_of_fit(const Problem& problem, double rss, int p) {
  // Curves of equal conditions, and within them the observations at each time.
  std::map<std::pair<double, double>, std::vector<const Curve*>> groups;
  for (const Curve& c : problem.curves) groups[{c.s0, c.second}].push_back(&c);
  LackOfFit lf;
  int n = 0;
  for (const Curve& c : problem.curves) n += static_cast<int>(c.t.size());
  for (const auto& [conditions, curves] : groups) {
    if (curves.size() < 2) continue;
    std::map<double, std::vector<double>> at_time;
    for (const Curve* c : curves)
      for (std::size_t i = 0; i < c->t.size(); ++i) at_time[c->t[i]].push_back(c->c[i]);
    bool replicated = false;
    for (const auto& [t, values] : at_time) {
      if (values.size() < 2) continue;
      replicated = true;
      double mean = 0;
      for (double v : values) mean += v;
      mean /= static_cast<double>(values.size());
      for (double v : values) lf.pure_error += (v - mean) * (v - mean);
      lf.pure_df += static_cast<int>(values.size()) - 1;
    }
    if (replicated) ++lf.groups;
  }
  lf.lack_df = n - p - lf.pure_df;
  if (lf.groups == 0 || lf.pure_df <= 0 || lf.lack_df <= 0 || !(lf.pure_error > 0)) return std::nullopt;
  lf.lack_of_fit = std::max(0.0, rss - lf.pure_error);
  lf.F = (lf.lack_of_fit / lf.lack_df) / (lf.pure_error / lf.pure_df);
  const boost::math::fisher_f dist(lf.lack_df, lf.pure_df);
  lf.p_value = boost::math::cdf(boost::math::complement(dist, lf.F));
  return lf;
}

void residual_diagnostics(const Problem& problem, const ParameterSlots& slots, const Eigen::VectorXd& theta,
                          Result& r) {
  for (std::size_t k = 0; k < r.curves.size() && k < problem.curves.size(); ++k) {
    const std::vector<double> e = residuals_in_time_order(problem, slots, theta, static_cast<int>(k));
    const RunsTest runs = runs_test(e);
    CurveResult& c = r.curves[k];
    c.runs = runs.runs;
    c.positive = runs.positive;
    c.negative = runs.negative;
    c.runs_p = runs.p_value;
    c.autocorrelation = lag1_autocorrelation(e);
  }
  if (problem.weighting == Weighting::none) r.lack_of_fit = lack_of_fit(problem, r.rss, r.p);
}

}  // namespace kin::analysis
