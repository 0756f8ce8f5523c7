#include "kinetics/analysis/coarse.hpp"

#include <algorithm>

namespace kin::analysis {

namespace {

bool in_time_order(const Curve& c) { return std::is_sorted(c.t.begin(), c.t.end()); }

// The curve's bins of `size` consecutive observations (the last may hold fewer): mean
// time, mean concentration, and the count as its weight.
Curve binned(const Curve& c, std::size_t size, std::vector<double>& weights) {
  Curve b;
  b.label = c.label;
  b.s0 = c.s0;
  b.second = c.second;
  const std::size_t n = c.t.size();
  for (std::size_t i = 0; i < n; i += size) {
    const std::size_t end = std::min(n, i + size);
    double t = 0, v = 0;
    for (std::size_t j = i; j < end; ++j) {
      t += c.t[j];
      v += c.c[j];
    }
    const double m = static_cast<double>(end - i);
    b.t.push_back(t / m);
    b.c.push_back(v / m);
    weights.push_back(m);
  }
  return b;
}

}  // namespace

std::optional<CoarseProblem> coarse_problem(const Problem& problem) {
  if (problem.weighting != Weighting::none) return std::nullopt;
  CoarseProblem out;
  out.problem.model = problem.model;
  out.problem.shared = problem.shared;
  out.problem.fixed = problem.fixed;
  out.problem.held = problem.held;
  bool any = false;
  for (const Curve& c : problem.curves) {
    const std::size_t n = c.t.size();
    if (n < static_cast<std::size_t>(COARSE_MIN_POINTS) || !in_time_order(c)) {
      out.problem.curves.push_back(c);
      out.weights.insert(out.weights.end(), n, 1.0);
      continue;
    }
    const std::size_t size = (n + COARSE_BINS - 1) / COARSE_BINS;
    out.problem.curves.push_back(binned(c, size, out.weights));
    any = true;
  }
  if (!any) return std::nullopt;
  return out;
}

}  // namespace kin::analysis
