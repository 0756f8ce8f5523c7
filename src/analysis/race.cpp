#include "kinetics/analysis/race.hpp"

#include "kinetics/analysis/lowest.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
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

// Sums of squares this close (relative) are equal but for rounding.
inline constexpr double TIE = 1e-12;

// One raced start: where its solver stands, and the solver, kept so that the leader goes
// on where it stopped. Where every valley is sought, also the path its solve has taken.
struct Contender {
  Eigen::VectorXd x;
  Minimiser<LeastSquares> solver{OPTIMUM_SOLVE};
  // The points the solve has stood at, in order, one after the other (x.size() values a
  // point); kept only where `recording`.
  std::vector<double> path;
  bool recording = false;
  // Whether the end of the valley its path leads down is known: it was solved to its end
  // (not stopped by the iteration limit), or joined the path of one that was.
  bool known = false;

  const MinimiserSummary& summary() const { return solver.summary(); }
  bool can_go_on() const { return analysis::can_go_on(summary().stop); }
  bool converged() const { return !can_go_on(); }
  double cost() const { return summary().final_cost; }

  void start(const LeastSquares& f, const Eigen::VectorXd& at, bool record) {
    x = at;
    path.clear();
    recording = record;
    known = false;
    solver.start(f, x);
    note();
  }
  void step(const LeastSquares& f) {
    solver.step(f, x);
    note();
  }
  // x added to the path where it moved.
  void note() {
    if (!recording) return;
    const std::size_t p = static_cast<std::size_t>(x.size());
    if (path.size() >= p && std::equal(x.data(), x.data() + p, path.end() - static_cast<std::ptrdiff_t>(p))) return;
    path.insert(path.end(), x.data(), x.data() + p);
  }
};

// Lower, or as low but for rounding and converged where the other is not (a solve that
// stopped at its iteration limit in a valley another reached the end of).
bool better(const Contender& c, const Contender& than) {
  const double a = c.cost(), b = than.cost(), tie = TIE * b;
  if (a < b - tie) return true;
  if (a > b + tie) return false;
  if (c.converged() != than.converged()) return c.converged();
  return a < b;
}

// How near (in every log-parameter) a start's aim must come to a point another's solve
// stood at for the start to be taken to go on as that one did: an aim farther off is a
// long step of the local model, which says little of where the step lands (on 150 seeded
// inactivation curves, without this bound one start of the lower valley was taken for
// one of another, 4.7E-5 above).
inline constexpr double JOIN_REACH = 0.3;
// A start whose next step is longer than this in some log-parameter (an e-fold) is still
// far from any valley's floor, and where its aim lies says little of where it goes: such
// a start joins no path (its aim run out to a range's end came to lie beside a path that
// had run off there; the raced starts taken in the reverse order of their sums of
// squares, one of 150 seeded substrate-inhibition curves then ended 4.6% above).
inline constexpr double JOIN_STEP = 1;

// Whether the contender aims, by its next step, at a point another stood at whose valley's
// end is known and which it does not beat: the aim closer to that point than half the
// step it would take (and than JOIN_REACH), the step no longer than JOIN_STEP. From there
// it would go down the other's path: a parameter running off goes on down one long
// valley, along which the aims of starts that came to it at different places are far
// apart, though the valley is the same.
//
// Beyond the data's ranges a parameter has run off, and where it stands there makes no
// valley of its own (starts running off to first order stood at KM and VM e^33 and e^34,
// KI e^62 and e^2062, all in one valley): each point is compared within the ranges.
bool joins(Contender& c, std::span<const Contender> field, const std::vector<Range>& ranges) {
  const Eigen::VectorXd aim = c.solver.aim(c.x);
  const double step = (aim - c.x).cwiseAbs().maxCoeff();
  if (!(step > 0) || step > JOIN_STEP) return false;
  const double reach = std::min(0.5 * step, JOIN_REACH);
  const std::size_t p = static_cast<std::size_t>(c.x.size());
  auto within = [&](std::size_t j, double v) { return std::clamp(v, ranges[j].lower, ranges[j].upper); };
  auto near = [&](const double* point) {
    for (std::size_t j = 0; j < p; ++j)
      if (!(std::fabs(within(j, aim[j]) - within(j, point[j])) < reach)) return false;
    return true;
  };
  for (const Contender& o : field) {
    if (&o == &c || !o.known || c.cost() < o.cost()) continue;
    for (std::size_t i = 0; i + p <= o.path.size(); i += p)
      if (near(o.path.data() + i)) return true;
  }
  return false;
}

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

// The contender solved on to its end, its path noted, or until `go_on()` says no.
template <class GoOn = bool (*)()>
void finish(const LeastSquares& f, Contender& c, GoOn go_on = [] { return true; }) {
  c.solver.finish(f, c.x, [&](const Eigen::VectorXd&) {
    c.note();
    return go_on();
  });
  c.note();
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
                 const std::vector<Range>* every_valley) {
  Optimum best;
  if (starts.empty()) return best;
  const std::size_t tries = std::min<std::size_t>(std::max(refine, 1), starts.size());
  const std::vector<std::size_t> order = bound ? lowest_by_bound(f, *bound, starts, tries) : by_objective(f, starts);
  Field field(tries);
  // Alone, the first start is solved to the end; in a race it takes its steps first.
  Contender& first = field[0];
  first.start(f, starts[order[0]], every_valley != nullptr);
  if (tries == 1) first.solver.finish(f, first.x);
  for (int k = 0; tries > 1 && k < RACE_STEPS && first.can_go_on(); ++k) first.step(f);
  std::size_t lead = 0;
  for (std::size_t r = 1; r < tries; ++r) {
    Contender& c = field[r];
    c.start(f, starts[order[r]], every_valley != nullptr);
    // Step by step, so that a start already behind the leader and aiming where the
    // leader aims (the same valley) is given up without its remaining steps.
    const Eigen::VectorXd leader_aim = field[lead].solver.aim(field[lead].x);
    for (int k = 0; k < RACE_STEPS && c.can_go_on() && !(c.cost() >= field[lead].cost() && follows(c, leader_aim)); ++k)
      c.step(f);
    if (c.cost() < field[lead].cost()) lead = r;
  }
  if (tries > 1) finish(f, field[lead]);
  // A leader stopped by its iteration limit (crawling down a valley that runs off) has not
  // converged: the others raced are solved on too, and one that converges at its cost (to
  // rounding) or below is kept.
  if (!every_valley && tries > 1 && field[lead].summary().stop == StopReason::iteration_limit) {
    const std::size_t first_leader = lead;
    for (std::size_t r = 0; r < tries; ++r) {
      if (r == first_leader || !field[r].can_go_on()) continue;
      finish(f, field[r]);
      if (better(field[r], field[lead])) lead = r;
    }
  }
  if (every_valley) {
    // A start behind in the race may still be on its way to another, lower valley: each
    // is solved until it stops, or joins the path of one whose valley's end is known.
    const std::size_t first_leader = lead;
    field[lead].known = field[lead].converged();
    const Eigen::VectorXd optimum = field[first_leader].x;
    const std::span<const Contender> all(field.contenders);
    for (std::size_t r = 0; r < tries; ++r) {
      Contender& c = field[r];
      if (r == first_leader || !c.can_go_on() || follows(c, optimum)) continue;
      bool joined = joins(c, all, *every_valley);
      if (!joined) finish(f, c, [&] { return !(joined = joins(c, all, *every_valley)); });
      c.known = joined || c.converged();
      if (better(c, field[lead])) lead = r;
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
