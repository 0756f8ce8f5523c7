#include "kinetics/analysis/race.hpp"

#include "kinetics/analysis/lowest.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace kin::analysis {

namespace {

// The relative rounding allowed a bound on a start's objective (as for the profiles'
// restarts).
inline constexpr double BOUND_ROUNDING = 1e-9;
// Steps each raced start takes before the leader alone goes on.
inline constexpr int RACE_STEPS = 4;
// The optimum's solves end with a step of at most 1E-6 in every log-parameter (a relative
// 1E-6) that cannot lower the sum of squares beyond its rounding, taken without evaluating
// it: the optimum is then the Gauss-Newton point, as a user comparing estimates to many
// digits needs, for no evaluation more.
inline constexpr double SETTLED_STEP = 1e-6;
inline constexpr MinimiserOptions OPTIMUM_SOLVE{.settled_step = SETTLED_STEP};
// The solve finished from an optimum of the problem's stand-in: its damping starts low.
inline constexpr MinimiserOptions NEAR_OPTIMUM{.initial_damping = NEAR_OPTIMUM_DAMPING, .settled_step = SETTLED_STEP};

// One raced start: where its solver stands, and the solver, kept so that the leader goes
// on where it stopped.
struct Contender {
  Eigen::VectorXd x;
  Minimiser<LeastSquares> solver{OPTIMUM_SOLVE};

  const MinimiserSummary& summary() const { return solver.summary(); }
  bool can_go_on() const { return analysis::can_go_on(summary().stop); }
  double cost() const { return summary().final_cost; }
};

// Whether a contender aims, by its next step, where the leader aims: the two aims closer
// together than half the step it would take.
bool follows(Contender& c, const Eigen::VectorXd& leader_aim) {
  const Eigen::VectorXd aim = c.solver.aim(c.x);
  const double step = (aim - c.x).cwiseAbs().maxCoeff();
  return step > 0 && (aim - leader_aim).cwiseAbs().maxCoeff() < 0.5 * step;
}

// The contenders of the last race on this thread, taken by the next: their solvers'
// storage, sized to the parameters and the observations, is allocated again only where
// those differ (a batch fits thousands of curves of one law). Taken out while in use, so
// that a race within a race would start with its own.
thread_local std::vector<Contender> kept_field;

struct Field {
  std::vector<Contender> contenders = std::exchange(kept_field, {});
  explicit Field(std::size_t tries) { contenders.resize(tries); }
  ~Field() { kept_field = std::move(contenders); }
  Contender& operator[](std::size_t i) { return contenders[i]; }
};

// The starts in order of their objective, lowest first (equal ones, and those that cannot
// be evaluated, in the order given).
std::vector<std::size_t> by_objective(const LeastSquares& f, const std::vector<Eigen::VectorXd>& starts) {
  std::vector<double> value(starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    value[i] = f.value(starts[i].data());
    if (!std::isfinite(value[i])) value[i] = INFINITY;
  }
  std::vector<std::size_t> order(starts.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return value[a] < value[b]; });
  return order;
}

// The `tries` starts of lowest objective, in by_objective's order, evaluated whole in the
// order of the bound's objective (a little lowered for the rounding of its root searches)
// and the rest left out once their bound passes the tries-th lowest found. Where fewer can
// be evaluated, the others follow in the order given, as in by_objective.
std::vector<std::size_t> lowest_by_bound(const LeastSquares& f, const LeastSquares& bound,
                                         const std::vector<Eigen::VectorXd>& starts, std::size_t tries) {
  std::vector<double> low(starts.size(), -INFINITY);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const double b = bound.value(starts[i].data());
    if (std::isfinite(b)) low[i] = b * (1 - BOUND_ROUNDING);
  }
  std::vector<std::size_t> order;
  for (const auto& [value, i] : lowest_values(low, tries, [&](std::size_t i) { return f.value(starts[i].data()); }))
    if (order.size() < tries) order.push_back(i);
  for (std::size_t i = 0; i < starts.size() && order.size() < tries; ++i)
    if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
  return order;
}

}  // namespace

Termination termination_of(StopReason stop) {
  switch (stop) {
    case StopReason::running:
    case StopReason::iteration_limit: return Termination::iteration_limit;
    case StopReason::not_evaluable: return Termination::failed;
    default: return Termination::converged;
  }
}

Optimum best_fit(const LeastSquares& f, const std::vector<Eigen::VectorXd>& starts, int refine, const LeastSquares* bound,
                 bool every_valley) {
  Optimum best;
  if (starts.empty()) return best;
  const std::size_t tries = std::min<std::size_t>(std::max(refine, 1), starts.size());
  const std::vector<std::size_t> order = bound ? lowest_by_bound(f, *bound, starts, tries) : by_objective(f, starts);
  Field field(tries);
  // Alone, the first start is solved to the end; in a race it takes its steps first.
  Contender& first = field[0];
  first.x = starts[order[0]];
  first.solver.start(f, first.x);
  if (tries == 1) first.solver.finish(f, first.x);
  for (int k = 0; tries > 1 && k < RACE_STEPS && first.can_go_on(); ++k) first.solver.step(f, first.x);
  std::size_t lead = 0;
  for (std::size_t r = 1; r < tries; ++r) {
    Contender& c = field[r];
    c.x = starts[order[r]];
    c.solver.start(f, c.x);
    // Step by step, so that a start already behind the leader and aiming where the
    // leader aims (the same valley) is given up without its remaining steps.
    const Eigen::VectorXd leader_aim = field[lead].solver.aim(field[lead].x);
    for (int k = 0; k < RACE_STEPS && c.can_go_on() && !(c.cost() >= field[lead].cost() && follows(c, leader_aim)); ++k)
      c.solver.step(f, c.x);
    if (c.cost() < field[lead].cost()) lead = r;
  }
  if (tries > 1) field[lead].solver.finish(f, field[lead].x);
  if (every_valley) {
    // A start behind in the race may still be on its way to another, lower valley.
    const std::size_t first_leader = lead;
    const Eigen::VectorXd optimum = field[first_leader].x;
    for (std::size_t r = 0; r < tries; ++r) {
      Contender& c = field[r];
      if (r == first_leader || !c.can_go_on() || follows(c, optimum)) continue;
      c.solver.finish(f, c.x);
      if (c.cost() < field[lead].cost()) lead = r;
    }
  }
  for (std::size_t r = 0; r < tries; ++r)
    if (r != lead) best.others += field[r].summary().iterations;
  Contender& leader = field[lead];
  best.theta = leader.x;
  best.summary = leader.summary();
  best.residuals = leader.solver.residuals();
  best.jacobian = leader.solver.jacobian();
  return best;
}

Optimum finished(const LeastSquares& f, const Optimum& near) {
  Optimum best;
  best.others = near.others + near.summary.iterations;
  best.theta = near.theta;
  Minimiser<LeastSquares> solver(NEAR_OPTIMUM);
  best.summary = solver.run(f, best.theta);
  best.residuals = solver.residuals();
  best.jacobian = solver.jacobian();
  return best;
}

}  // namespace kin::analysis
