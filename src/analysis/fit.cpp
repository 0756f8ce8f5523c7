#include "kinetics/analysis/fit.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "kinetics/analysis/starts.hpp"

namespace kin::analysis {

namespace {

// Steps each raced start takes before the leader alone goes on.
inline constexpr int RACE_STEPS = 4;

// Whether a solver at x aims, by its next step, where the leader aims: the two aims
// closer together than half the step it would take.
bool follows(Minimiser<Objective>& solver, const Eigen::VectorXd& x, const Eigen::VectorXd& leader_aim) {
  const Eigen::VectorXd aim = solver.aim(x);
  const double step = (aim - x).cwiseAbs().maxCoeff();
  return step > 0 && (aim - leader_aim).cwiseAbs().maxCoeff() < 0.5 * step;
}

}  // namespace

Eigen::VectorXd to_theta(const Layout& L, const std::vector<std::vector<double>>& per_curve) {
  Eigen::VectorXd theta(L.nfree);
  for (int s = 0; s < L.nfree; ++s) {
    const int k = L.free_curve[s] < 0 ? 0 : L.free_curve[s];
    const auto& p = per_curve[std::min<std::size_t>(k, per_curve.size() - 1)];
    theta[s] = std::log(p[L.free_param[s]]);
  }
  return theta;
}

std::vector<Eigen::VectorXd> problem_starts(const Problem& problem, const Layout& L,
                                            const std::vector<std::vector<double>>& given) {
  std::vector<Eigen::VectorXd> out;
  auto positive = [&](const std::vector<double>& p) {
    if (static_cast<int>(p.size()) < L.np) return false;
    for (int s = 0; s < L.nfree; ++s)
      if (!(p[L.free_param[s]] > 0) || !std::isfinite(p[L.free_param[s]])) return false;
    return true;
  };
  for (const auto& p : given)
    if (positive(p)) out.push_back(to_theta(L, {p}));
  std::vector<std::vector<std::vector<double>>> derived;
  for (const Curve& c : problem.curves) derived.push_back(data_starts(*problem.model, c));
  std::size_t count = 0;
  for (const auto& d : derived) count = std::max(count, d.size());
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<std::vector<double>> per_curve;
    for (const auto& d : derived)
      if (!d.empty()) per_curve.push_back(d[std::min(i, d.size() - 1)]);
    if (per_curve.size() == derived.size()) out.push_back(to_theta(L, per_curve));
  }
  return out;
}

Optimum best_fit(const Objective& f, const std::vector<Eigen::VectorXd>& starts, int refine) {
  Optimum best;
  if (starts.empty()) return best;
  std::vector<double> value(starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    value[i] = f.value(starts[i].data());
    if (!std::isfinite(value[i])) value[i] = INFINITY;
  }
  std::vector<std::size_t> order(starts.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return value[a] < value[b]; });
  // A race: a few steps from each of the most promising starts, then the leader to the end.
  // Each raced start keeps its solver, so that the leader goes on where it stopped.
  const std::size_t tries = std::min<std::size_t>(std::max(refine, 1), starts.size());
  std::vector<Minimiser<Objective>> lm(tries);
  std::vector<Eigen::VectorXd> x(tries);
  std::vector<Minimum> m(tries);
  x[0] = starts[order[0]];
  m[0] = lm[0].run(f, x[0], tries > 1 ? RACE_STEPS : -1);
  std::size_t lead = 0;
  for (std::size_t r = 1; r < tries; ++r) {
    x[r] = starts[order[r]];
    m[r] = lm[r].run(f, x[r], 0);
    // Step by step, so that a start already behind the leader and aiming where the
    // leader aims (the same valley) is given up without its remaining steps.
    const Eigen::VectorXd leader_aim = lm[lead].aim(x[lead]);
    while (m[r].iterations < RACE_STEPS && m[r].termination == Termination::iteration_limit &&
           !(m[r].value >= m[lead].value && follows(lm[r], x[r], leader_aim))) {
      const Minimum step = lm[r].resume(f, x[r], 1);
      m[r].value = step.value;
      m[r].termination = step.termination;
      m[r].iterations += std::max(step.iterations, 1);
    }
    if (m[r].value < m[lead].value) lead = r;
  }
  for (std::size_t r = 0; r < tries; ++r)
    if (r != lead) best.others += m[r].iterations;
  best.theta = x[lead];
  best.min = m[lead];
  if (tries > 1 && best.min.termination == Termination::iteration_limit) {
    const int done = best.min.iterations;
    best.min = lm[lead].resume(f, best.theta);
    best.min.iterations += done;
  }
  return best;
}

}  // namespace kin::analysis
