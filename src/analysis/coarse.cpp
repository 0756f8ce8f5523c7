#include "kinetics/analysis/coarse.hpp"

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>

namespace kin::analysis {

namespace {

bool in_time_order(const Curve& c) { return std::is_sorted(c.t.begin(), c.t.end()); }

// Three nodes are taken where the bin's times span at least this share of their scale
// in the third orthogonal polynomial: fewer distinct times give no third node.
inline constexpr double DISTINCT_TIMES = 1e-20;

// A bin's observations i..end as the quadrature rule of its own times with three nodes
// (Gauss's for the bin's times: exact for polynomials in t up to degree 5 summed over
// them), each node weighted and carrying the value of the bin's least-squares quadratic
// there. The bin's sum of squares is the scatter about that quadratic (the same at every
// parameter value) plus the squares of the quadratic less S(t) summed over the bin's
// times, which the rule gives exactly where S is a quadratic over the bin: the stand-in's
// optimum lies next to the whole curve's. False where the times have fewer than three
// distinct values.
bool three_nodes(const Curve& c, std::size_t i, std::size_t end, Curve& b, std::vector<double>& weights) {
  const std::size_t m = end - i;
  double t0 = 0;
  for (std::size_t j = i; j < end; ++j) t0 += c.t[j];
  t0 /= static_cast<double>(m);
  // The bin's orthogonal polynomials (Stieltjes), P1 = u - a0, P2 = (u - a1) P1 - b1, in
  // u = t - t0; a's and b's make the Jacobi matrix.
  double a0 = 0;
  for (std::size_t j = i; j < end; ++j) a0 += c.t[j] - t0;
  a0 /= static_cast<double>(m);
  double n1 = 0, a1 = 0;
  for (std::size_t j = i; j < end; ++j) {
    const double u = c.t[j] - t0, p1 = u - a0;
    n1 += p1 * p1;
    a1 += u * p1 * p1;
  }
  if (!(n1 > 0)) return false;
  a1 /= n1;
  const double b1 = n1 / static_cast<double>(m);
  double n2 = 0, a2 = 0, c0 = 0, c1 = 0, c2 = 0;
  for (std::size_t j = i; j < end; ++j) {
    const double u = c.t[j] - t0, p1 = u - a0, p2 = (u - a1) * p1 - b1;
    n2 += p2 * p2;
    a2 += u * p2 * p2;
    c0 += c.c[j];
    c1 += c.c[j] * p1;
    c2 += c.c[j] * p2;
  }
  if (!(n2 > DISTINCT_TIMES * n1 * b1)) return false;
  a2 /= n2;
  const double b2 = n2 / n1;
  c0 /= static_cast<double>(m);
  c1 /= n1;
  c2 /= n2;
  // Nodes and weights (Golub-Welsch): the Jacobi matrix's eigenvalues, and the count times
  // the square of each eigenvector's first entry.
  Eigen::Matrix3d jacobi;
  jacobi << a0, std::sqrt(b1), 0, std::sqrt(b1), a1, std::sqrt(b2), 0, std::sqrt(b2), a2;
  const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eig(jacobi);
  for (int k = 0; k < 3; ++k) {
    const double u = eig.eigenvalues()[k], first = eig.eigenvectors()(0, k);
    const double p1 = u - a0, p2 = (u - a1) * p1 - b1;
    // In ascending order, inside the bin's times (to rounding): the curve stays in order.
    b.t.push_back(std::clamp(t0 + u, c.t[i], c.t[end - 1]));
    b.c.push_back(c0 + c1 * p1 + c2 * p2);
    weights.push_back(static_cast<double>(m) * first * first);
  }
  return true;
}

// The curve's bins of `size` consecutive observations (the last may hold fewer), each as
// three nodes (three_nodes), else as its mean time and concentration weighted by its count.
Curve binned(const Curve& c, std::size_t size, std::vector<double>& weights) {
  Curve b;
  b.label = c.label;
  b.s0 = c.s0;
  b.second = c.second;
  const std::size_t n = c.t.size();
  for (std::size_t i = 0; i < n; i += size) {
    const std::size_t end = std::min(n, i + size);
    if (three_nodes(c, i, end, b, weights)) continue;
    const double m = static_cast<double>(end - i);
    double t = 0, v = 0;
    for (std::size_t j = i; j < end; ++j) {
      t += c.t[j];
      v += c.c[j];
    }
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
