// The analysis of a problem as a pipeline: every check first, then the optimum from
// several starts, the parameters' results (standard errors, profile intervals at two
// thresholds, verdicts), their correlations and the determined products.

#include <Eigen/QR>
#include <algorithm>
#include <array>
#include <boost/math/distributions/fisher_f.hpp>
#include <cmath>
#include <optional>

#include "kinetics/analysis/analysis.hpp"
#include "kinetics/analysis/bisquare_optimum.hpp"
#include "kinetics/analysis/coarse.hpp"
#include "kinetics/analysis/combinations.hpp"
#include "kinetics/analysis/law_combinations.hpp"
#include "kinetics/analysis/curve_eval.hpp"
#include "kinetics/analysis/diagnostics.hpp"
#include "kinetics/analysis/flat_valley.hpp"
#include "kinetics/analysis/limits.hpp"
#include "kinetics/analysis/profile.hpp"
#include "kinetics/analysis/se_checks.hpp"
#include "kinetics/analysis/programs.hpp"
#include "kinetics/analysis/race.hpp"
#include "kinetics/analysis/ranges.hpp"
#include "kinetics/analysis/spread.hpp"
#include "kinetics/analysis/starts.hpp"
#include "kinetics/analysis/thinned.hpp"

namespace kin::analysis {

namespace {

// Starts refined by Levenberg-Marquardt, after all have been screened by their objective;
// for a law with valleys apart, more (ModelInfo::several_valleys: with two, 12 of 150
// seeded substrate-inhibition curves and 20 of 150 inactivation curves ended above an
// independent multi-start optimum; with four, each solved to its end, 0 and 6; with
// eight, none).
inline constexpr int REFINED_STARTS = 2;
inline constexpr int REFINED_STARTS_SEVERAL_VALLEYS = 8;
// An objective at most this fraction of the sum of the squared concentrations is an exact
// fit, and a linearised spread below EXACT_SPREAD (in log-parameters) there is rounding.
inline constexpr double EXACT_FIT = 1e-24;
inline constexpr double EXACT_SPREAD = 1e-6;
// The coarse grid of the profiles' restarts: values per axis with one parameter to spread,
// with two and with three (a point a cell).
inline constexpr int GRID_ONE_AXIS = 5;
inline constexpr int GRID_TWO_AXES = 5;
inline constexpr int GRID_MORE_AXES = 4;
// A combination whose gradient lies this close (as a share of its length) to the span of
// those listed before it repeats them.
inline constexpr double REPEATS = 0.05;

std::optional<std::string> curve_error(const Problem& pb) {
  if (!pb.model) return "no model given";
  if (pb.curves.empty()) return "no curve given";
  for (const Curve& c : pb.curves) {
    const std::string where = "curve " + c.label + ": ";
    if (c.t.size() != c.c.size()) return where + "times and concentrations differ in number";
    if (c.t.empty()) return where + "no observations";
    if (!(c.s0 > 0) || !std::isfinite(c.s0)) return where + "S0 must be a positive number";
    if (!(c.second >= 0) || !std::isfinite(c.second)) return where + "X0 or CI must be a non-negative number";
    if (pb.model->second == "X0" && !(c.second > 0)) return where + "the model needs a positive X0";
    for (std::size_t i = 0; i < c.t.size(); ++i)
      if (!std::isfinite(c.t[i]) || !std::isfinite(c.c[i]) || c.t[i] < 0)
        return where + "observation " + std::to_string(i + 1) + " is not a finite time >= 0 and concentration";
  }
  return std::nullopt;
}

std::optional<std::string> held_error(const Problem& pb) {
  for (std::size_t j = 0; j < pb.fixed.size() && j < pb.model->parameters.size(); ++j) {
    if (!pb.fixed[j]) continue;
    const std::string& name = pb.model->parameters[j];
    if (j >= pb.held.size()) return "parameter " + name + " is held fixed without a value";
    if (!(pb.held[j] >= 0) || !std::isfinite(pb.held[j]))
      return "parameter " + name + " is held fixed at a value that is not a finite number >= 0";
  }
  return std::nullopt;
}

constexpr const char* HELD_ALL = "every parameter is held fixed: nothing to fit";

// Every check before any solve. The result carries the message, and the counts where
// they are known; `slots` the parameters' slots once the curves and held values pass.
Result checked(const Problem& problem, const Options& options, std::optional<ParameterSlots>& slots) {
  Result r;
  if (auto error = curve_error(problem)) r.message = *error;
  else if (auto held = held_error(problem)) r.message = *held;
  if (!r.message.empty()) return r;
  for (const Curve& c : problem.curves) r.n += static_cast<int>(c.t.size());
  r.p = slots.emplace(make_slots(problem)).nfree;
  if (r.p == 0) r.message = HELD_ALL;
  else if (r.n <= r.p) r.message = std::to_string(r.n) + " observations cannot determine " + std::to_string(r.p) + " parameters";
  else if (!(options.level > 0 && options.level < 1)) r.message = "the level must lie between 0 and 1";
  return r;
}

// AICc = n ln(RSS/n) + 2k + 2k(k+1)/(n-k-1) with k = p + 1: the free parameters and the
// error variance the least-squares fit estimates with them. Infinite where n <= k + 1.
double aicc(double rss, int n, int p) {
  const int k = p + 1;
  if (n - k - 1 <= 0) return INFINITY;
  const double r = std::max(rss / n, 1e-300);
  return n * std::log(r) + 2.0 * k + 2.0 * k * (k + 1) / (n - k - 1);
}

// The exact quantile, computed in double precision (the default policy works in long
// double: a few microseconds a call for digits no threshold needs). A batch of curves of
// one length asks for the same few quantiles again and again: the last ones are kept.
double f_quantile(double level, double d1, double d2) {
  struct Known {
    double level = -1, d1 = 0, d2 = 0, value = 0;
  };
  thread_local std::array<Known, 32> known;
  thread_local std::size_t next = 0;
  for (const Known& k : known)
    if (k.level == level && k.d1 == d1 && k.d2 == d2) return k.value;
  using Policy = boost::math::policies::policy<boost::math::policies::promote_double<false>>;
  const double value = boost::math::quantile(boost::math::fisher_f_distribution<double, Policy>(d1, d2), level);
  known[next] = {level, d1, d2, value};
  next = (next + 1) % known.size();
  return value;
}

Interval to_interval(const std::optional<double>& lo, const std::optional<double>& hi) {
  Interval iv;
  if (lo) iv.lower = std::exp(*lo);
  if (hi) iv.upper = std::exp(*hi);
  return iv;
}

Verdict verdict_of(const Interval& iv) {
  if (iv.lower && iv.upper) return Verdict::determined;
  if (iv.lower || iv.upper) return Verdict::one_sided;
  return Verdict::not_determined;
}

// The linearised interval, when profiles are not asked for: closed where t se stays below
// reach in log-parameters.
Interval linear_interval(double v, std::optional<double> se, double t, double reach) {
  Interval iv;
  if (se && t * *se < reach) {
    iv.lower = std::exp(v - t * *se);
    iv.upper = std::exp(v + t * *se);
  }
  return iv;
}

// The limits of the model's parameters (programs' order) on the curve of free slot s.
std::vector<Limit> curve_limits(const ParameterSlots& L, const std::vector<Limit>& limits, int s) {
  const int k = std::max(L.free_curve[s], 0);
  std::vector<Limit> out(L.np, Limit::none);
  for (int j = 0; j < L.np; ++j) {
    const int slot = L.slot[j * L.ncurves + k];
    if (slot >= 0) out[j] = limits[slot];
  }
  return out;
}

bool usable(const Optimum& opt, const ParameterSlots& L) {
  return opt.theta.size() == L.nfree && std::isfinite(opt.summary.final_cost) && opt.theta.allFinite();
}

// The starts screened and raced on the problem's long curves binned (coarse), where it
// has any, the leader solved to the end on the whole curves from its optimum there: the
// same optimum for a small part of the evaluations of the whole curves. Else screened
// with the bound, where there is one.
Optimum best_of(const LeastSquares& f, const LeastSquares* coarse, const LeastSquares* bound,
                const std::vector<Eigen::VectorXd>& starts, const std::vector<Range>* several_valleys) {
  const int refine = several_valleys ? REFINED_STARTS_SEVERAL_VALLEYS : REFINED_STARTS;
  if (coarse) {
    const Optimum near = best_fit(*coarse, starts, refine, nullptr, several_valleys);
    if (usable(near, f.slots())) {
      Optimum opt = finished(f, near);
      if (usable(opt, f.slots())) return opt;
    }
  }
  return best_fit(f, starts, refine, bound, several_valleys);
}

// The optimum from the given start, the programs' result and the data's own starts,
// whichever is best; the programs' result is kept in r. None where no start can be
// evaluated.
std::optional<Optimum> optimum(const Problem& problem, const Options& options, const ParameterSlots& L, const LeastSquares& f,
                               const LeastSquares* coarse, const LeastSquares* bound, std::vector<Eigen::VectorXd>& starts,
                               Result& r) {
  std::vector<std::vector<double>> given;
  if (!options.start.empty()) given.push_back(options.start);
  if (options.programs_result) {
    r.programs = programs_result(problem, options.start);
    if (r.programs && !r.programs->parameters.empty()) given.push_back(r.programs->parameters);
  }
  starts = problem_starts(problem, L, given);
  // A law with valleys apart seeks each (as do curves at several inhibitor concentrations
  // sharing the inhibition constant); a parameter beyond the data's ranges has run off.
  const bool several = problem.model->several_valleys || several_inhibitor_concentrations(problem, L);
  const std::vector<Range> ranges = several ? parameter_ranges(problem, L, options.open_factor) : std::vector<Range>{};
  Optimum opt = best_of(f, coarse, bound, starts, several ? &ranges : nullptr);
  if (problem.weighting == Weighting::bisquare) {
    opt = bisquare_optimum(problem, L, f, starts, opt);
    // The intervals are those of the weights held at the optimum: another objective.
    opt.residuals.resize(0);
    opt.jacobian.resize(0, 0);
  }
  if (!usable(opt, L)) return std::nullopt;
  r.termination = termination_of(opt.summary.stop);
  if (r.termination == Termination::iteration_limit) r.message = "the optimiser stopped at its iteration limit";
  r.rss = opt.summary.final_cost;
  r.aicc = aicc(r.rss, r.n, r.p);
  if (r.programs && r.rss > 0) r.rss_excess_percent = 100 * (r.programs->rss - r.rss) / r.rss;
  return opt;
}

// What the parameters' and the products' intervals are computed from: the spread at the
// optimum, the thresholds and the profiles' settings.
struct Neighbourhood {
  Spread spread;
  int dof = 0;
  double s2 = 0;       // the residual variance
  double t_level = 0;  // the profile threshold at the level
  bool profiles = false;
  ProfileSettings settings;
  std::vector<Range> ranges;  // per free slot: what the data allow, in log-parameters
  double t_lin = 0;      // the linearised intervals' multiple of the standard error
  double reach_lin = 0;  // and how far they may reach in log-parameters
  std::optional<FlatValley> valley;  // of equal objective through the optimum, where known
};

// The residuals and the Jacobian at the optimum: each curve's share of the sum of squares
// (into r) and the spread, thresholds and settings of the intervals.
Neighbourhood neighbourhood(const Problem& problem, const Options& options, const ParameterSlots& L, const LeastSquares& f,
                            const LeastSquares* coarse, const LeastSquares* bound, const Optimum& opt,
                            const std::vector<Eigen::VectorXd>& starts, Result& r) {
  Eigen::VectorXd e(r.n);
  Eigen::MatrixXd J(r.n, r.p);
  if (opt.residuals.size() == r.n && opt.jacobian.rows() == r.n && opt.jacobian.cols() == r.p) {
    e = opt.residuals;
    J = opt.jacobian;
  } else {
    f(opt.theta.data(), e.data(), J.data());
  }
  for (std::size_t k = 0; k < problem.curves.size(); ++k) {
    const Curve& c = problem.curves[k];
    const int b = f.curve_begin(static_cast<int>(k)), m = f.curve_begin(static_cast<int>(k) + 1) - b;
    CurveResult& cr = r.curves.emplace_back();
    cr.label = c.label;
    cr.n = m;
    cr.rss = e.segment(b, m).squaredNorm();
    cr.s0 = c.s0;
    cr.second = c.second;
  }
  Neighbourhood nb;
  nb.dof = r.n - r.p;
  nb.s2 = r.rss / nb.dof;
  nb.spread = spread(J, nb.s2);
  const double f1 = f_quantile(options.level, 1, nb.dof);
  nb.t_level = r.rss * (1 + f1 / nb.dof);
  nb.profiles = options.profiles && r.rss > 0;
  ProfileSettings& ps = nb.settings;
  ps.rss = r.rss;
  ps.thresholds = {nb.t_level};
  if (nb.profiles && options.rsscrit_intervals)  // the programs' RSSCRIT
    ps.thresholds.push_back(r.rss * (1 + static_cast<double>(r.p) / nb.dof * f_quantile(options.level, r.p, nb.dof)));
  nb.ranges = parameter_ranges(problem, L, options.open_factor);
  ps.ranges = nb.ranges;
  nb.valley = flat_valley(problem, L, opt.theta);
  if (nb.profiles) {
    // The restarts: the starts of the optimum and a coarse grid over the constants' ranges.
    ps.restarts = starts;
    ps.screening = coarse;
    ps.bound = bound;
    const int axes = grid_axes(L);
    const int per_axis = axes <= 1 ? GRID_ONE_AXIS : axes == 2 ? GRID_TWO_AXES : GRID_MORE_AXES;
    for (Eigen::VectorXd& g : range_grid(L, nb.ranges, opt.theta, per_axis))
      ps.restarts.push_back(std::move(g));
    if (nb.valley)
      for (Eigen::VectorXd& v : flat_valley_points(*nb.valley)) ps.restarts.push_back(std::move(v));
  }
  const double reach = std::log(options.open_factor);
  nb.t_lin = std::sqrt(f1);
  // A fit exact to rounding has no noise to scale the linearised spread by: there only a
  // spread at rounding level is a determined parameter (flat data fit "exactly" as a rate
  // runs to 0 and a constant to infinity; their standard errors mean nothing).
  double sum_c2 = 0;
  for (const Curve& c : problem.curves)
    for (double v : c.c) sum_c2 += v * v;
  nb.reach_lin = r.rss <= EXACT_FIT * sum_c2 ? EXACT_SPREAD : reach;
  return nb;
}

// The quadratic model of the profile along a direction of gradient c from the covariance
// at the optimum (none on a direction the data do not fix), and the limits of v.
ProfileAim aim_along(const Neighbourhood& nb, const Eigen::VectorXd& c) {
  ProfileAim aim;
  const Range range = product_range(c, nb.ranges);
  aim.lower = range.lower;
  aim.upper = range.upper;
  const double var = c.dot(nb.spread.covariance * c);
  if (!(var > 0) || !(nb.s2 > 0)) return aim;
  aim.curvature = var / nb.s2;
  aim.path = nb.spread.covariance * c / var;
  return aim;
}

// Every parameter in the programs' order (a per-curve one once per curve), the fixed ones
// with their held values. Returns each entry's free slot, or -1 for a fixed one.
std::vector<int> parameter_results(const Problem& problem, const ParameterSlots& L, const LeastSquares& f, const Optimum& opt,
                                   const Neighbourhood& nb, Result& r) {
  const ModelInfo& model = *problem.model;
  std::vector<int> slot_of;
  const std::vector<Limit> limits = run_off(problem, L, opt.theta, nb.spread);
  const std::vector<std::string> se_why = misleading_se(f, problem, L, opt.theta, nb.spread, limits, nb.s2);
  for (int j = 0, s = 0; j < L.np; ++j) {
    if (L.slot[j * L.ncurves] < 0) {
      ParameterResult pr;
      pr.name = model.parameters[j];
      pr.unit = model.units[j];
      pr.value = L.value[j * L.ncurves];
      pr.fixed = true;
      r.parameters.push_back(pr);
      slot_of.push_back(-1);
      continue;
    }
    for (; s < L.nfree && L.free_param[s] == j; ++s) {
      ParameterResult pr;
      pr.name = L.names[s];
      pr.unit = model.units[j];
      pr.value = std::exp(opt.theta[s]);
      pr.limit = limits[s];
      if (pr.limit != Limit::none) pr.limiting = limiting_words(model, j, pr.limit, curve_limits(L, limits, s));
      const std::optional<double>& se = nb.spread.se[s];
      if (se && se_why[s].empty())
        pr.se = pr.value * *se;
      else
        pr.se_reason = se_why[s].empty() ? "the data do not fix a direction this parameter has a share in" : se_why[s];
      if (nb.profiles) {
        Eigen::VectorXd c = Eigen::VectorXd::Zero(L.nfree);
        c[s] = 1;
        const ProfileEnds ends = profile(f, opt.theta, power_product(c), nb.settings, aim_along(nb, c));
        pr.profile = to_interval(ends.lower[0], ends.upper[0]);
        if (ends.lower.size() > 1) pr.profile_rsscrit = to_interval(ends.lower[1], ends.upper[1]);
      } else {
        pr.profile = linear_interval(opt.theta[s], se, nb.t_lin, nb.reach_lin);
      }
      pr.verdict = verdict_of(pr.profile);
      pr.se_fair = !pr.se || !nb.profiles || !asymmetric(pr.value, pr.profile);
      r.parameters.push_back(pr);
      slot_of.push_back(s);
    }
  }
  return slot_of;
}

// In the order of the parameters' results; none where a parameter is fixed or has no
// standard error.
void correlations(const std::vector<int>& slot_of, const Spread& sp, Result& r) {
  const std::size_t np = r.parameters.size();
  r.correlation.assign(np, std::vector<std::optional<double>>(np));
  for (std::size_t a = 0; a < np; ++a)
    for (std::size_t b = 0; b < np; ++b)
      if (slot_of[a] >= 0 && slot_of[b] >= 0) r.correlation[a][b] = sp.correlation[slot_of[a]][slot_of[b]];
}

// The share of g outside the span of the columns of B.
double off_span(const Eigen::MatrixXd& B, const Eigen::VectorXd& g) {
  if (B.cols() == 0) return 1;
  const Eigen::VectorXd inside = B * B.colPivHouseholderQr().solve(g);
  return (g - inside).norm() / g.norm();
}

// The candidates for the combinations the data determine: the law's own (its apparent
// constants, and the first-order rate constant where the concentration constant's
// profile is open above), then the simplest products spanning the Hessian's
// well-determined directions, then the initial rate where the constant is open below.
std::vector<NamedCombination> candidates(const Problem& problem, const ParameterSlots& L, const Neighbourhood& nb,
                                         const std::vector<int>& slot_of, const Result& r) {
  std::vector<std::string> units;
  for (int s = 0; s < L.nfree; ++s) units.push_back(problem.model->units[L.free_param[s]]);
  const int constant = concentration_constant(problem.model->id);
  bool runs_off = false, open_below = false;
  for (std::size_t a = 0; a < r.parameters.size(); ++a)
    if (slot_of[a] >= 0 && L.free_param[slot_of[a]] == constant) {
      runs_off = runs_off || !r.parameters[a].profile.upper;
      open_below = open_below || !r.parameters[a].profile.lower;
    }
  std::vector<NamedCombination> out = law_combinations(problem, L, runs_off);
  for (const Eigen::VectorXd& c : determined_products(nb.spread, nb.t_level - r.rss, units))
    out.push_back({"", product_expression(c, L.names), product_unit(c, units), product_constraint(c, L)});
  // Last, where the constant is open below (the curve near zero order): what the simpler
  // ones before it leave out.
  if (open_below)
    if (std::optional<NamedCombination> v0 = initial_rate(problem, L)) out.push_back(*v0);
  return out;
}

// Whether a candidate is one parameter alone, to the first power.
bool single_parameter(const Constraint& k) {
  return k.q < 0 && k.km < 0 && (k.c.array() != 0).count() == 1 && k.c.cwiseAbs().maxCoeff() == 1;
}

// The interval of one candidate: a single parameter's own profile, else the candidate's
// profile (or linearised interval).
Interval combination_interval(const LeastSquares& f, const Optimum& opt, const Neighbourhood& nb,
                              const std::vector<int>& slot_of, const Constraint& k, const Result& r) {
  if (single_parameter(k)) {
    int single = 0;
    k.c.cwiseAbs().maxCoeff(&single);
    for (std::size_t a = 0; a < r.parameters.size(); ++a)
      if (slot_of[a] == single) return r.parameters[a].profile;
  }
  // Along a valley of the optimum's objective the combination reaches 0 or infinity: its
  // profile is open there, and it is not listed (its other end is not needed).
  if (nb.valley && runs_off_along(*nb.valley, k)) return {};
  const Eigen::VectorXd grad = k.gradient(opt.theta);
  if (nb.profiles) {
    ProfileSettings one = nb.settings;
    one.thresholds = {nb.t_level};
    const ProfileEnds ends = profile(f, opt.theta, k, one, aim_along(nb, grad));
    return to_interval(ends.lower[0], ends.upper[0]);
  }
  // Along a direction the data do not fix (a parameter run off), the covariance, taken on
  // the fixed ones only, says nothing: such a combination is no better determined than
  // that parameter.
  if (touches_null(nb.spread, grad)) return {};
  const double var = grad.dot(nb.spread.covariance * grad);
  return linear_interval(k.value(opt.theta), var > 0 ? std::optional(std::sqrt(var)) : std::nullopt, nb.t_lin,
                         nb.reach_lin);
}

// Where a parameter is not determined, the combinations that are: each candidate that
// does not repeat those before it, listed once its own interval is closed. A parameter
// alone is not listed (its row says it), but what repeats it is left out all the same.
void combinations(const Problem& problem, const ParameterSlots& L, const LeastSquares& f, const Optimum& opt,
                  const Neighbourhood& nb, const std::vector<int>& slot_of, Result& r) {
  bool all_determined = true;
  for (const ParameterResult& pr : r.parameters) all_determined = all_determined && (pr.fixed || pr.verdict == Verdict::determined);
  if (all_determined) return;
  Eigen::MatrixXd listed(L.nfree, 0);
  for (const NamedCombination& cand : candidates(problem, L, nb, slot_of, r)) {
    const Eigen::VectorXd grad = cand.constraint.gradient(opt.theta);
    if (off_span(listed, grad) < REPEATS) continue;
    const Interval iv = combination_interval(f, opt, nb, slot_of, cand.constraint, r);
    if (!iv.lower || !iv.upper) continue;
    if (!single_parameter(cand.constraint))
      r.combinations.push_back({cand.expression, cand.unit, std::exp(cand.constraint.value(opt.theta)), iv, cand.name});
    listed.conservativeResize(Eigen::NoChange, listed.cols() + 1);
    listed.col(listed.cols() - 1) = grad / grad.norm();
  }
}

// Every parameter held: nothing to fit, but the curve of the held values and its sum of
// squares are a result (a program's parameters tried on new data).
Result held_values(const Problem& problem, Result r) {
  const ParameterSlots L = make_slots(problem);
  const LeastSquares f(problem, L);
  Eigen::VectorXd e(r.n);
  if (!f(nullptr, e.data(), nullptr)) {
    r.message = "every parameter is held fixed, and the model cannot be evaluated at the held values";
    return r;
  }
  for (std::size_t k = 0; k < problem.curves.size(); ++k) {
    const Curve& c = problem.curves[k];
    const int b = f.curve_begin(static_cast<int>(k)), m = f.curve_begin(static_cast<int>(k) + 1) - b;
    CurveResult cr;
    cr.label = c.label;
    cr.n = m;
    cr.rss = e.segment(b, m).squaredNorm();
    cr.s0 = c.s0;
    cr.second = c.second;
    r.curves.push_back(cr);
  }
  r.rss = e.squaredNorm();
  r.aicc = aicc(r.rss, r.n, 0);
  for (int j = 0; j < L.np; ++j) {
    ParameterResult pr;
    pr.name = problem.model->parameters[j];
    pr.unit = problem.model->units[j];
    pr.value = L.value[j * L.ncurves];
    pr.fixed = true;
    r.parameters.push_back(pr);
  }
  r.correlation.assign(r.parameters.size(), std::vector<std::optional<double>>(r.parameters.size()));
  r.termination = Termination::converged;
  r.message = "every parameter is held fixed: nothing was fitted (the RSS is that of the held values)";
  return r;
}

}  // namespace

Result analyse(const Problem& problem, const Options& options) {
  std::optional<ParameterSlots> slots;
  Result r = checked(problem, options, slots);
  if (r.p == 0 && r.n > 0 && r.message == HELD_ALL) return held_values(problem, r);
  if (!r.message.empty()) return r;
  const ParameterSlots& L = *slots;
  const LeastSquares f(problem, L);
  // Long curves binned: the stand-in for the searches that only come near the optimum.
  const std::optional<CoarseProblem> coarse = coarse_problem(problem);
  std::optional<ParameterSlots> coarse_slots;
  std::optional<LeastSquares> fc;
  if (coarse) {
    coarse_slots.emplace(make_slots(coarse->problem));
    fc.emplace(coarse->problem, *coarse_slots, coarse->weights);
  }
  // Where they are not: a part of the observations that bounds the objective from below
  // (none for a bisquare fit, reweighted at every evaluation).
  std::unique_ptr<ThinnedObjective> thin = fc ? nullptr : thinned_objective(problem, {});
  std::vector<Eigen::VectorXd> starts;
  const std::optional<Optimum> opt =
      optimum(problem, options, L, f, fc ? &*fc : nullptr, thin ? &thin->objective() : nullptr, starts, r);
  if (!opt) {
    r.message = "the objective could not be evaluated at any start";
    return r;
  }
  // A bisquare fit's intervals are those of weighted least squares with the weights held
  // at the optimum's, as for any iteratively reweighted fit.
  std::optional<LeastSquares> held;
  std::vector<double> weights;
  if (problem.weighting == Weighting::bisquare) {
    weights = f.bisquare_weights(opt->theta.data());
    held.emplace(problem, L, weights);
  }
  const LeastSquares& g = held ? *held : f;
  // A bisquare fit's, on the weights held.
  if (held && options.profiles && !fc) thin = thinned_objective(problem, weights);
  // The restarts are screened on the stand-in too; a bisquare fit has none.
  const Neighbourhood nb = neighbourhood(problem, options, L, g, fc ? &*fc : nullptr, thin ? &thin->objective() : nullptr, *opt, starts, r);
  const std::vector<int> slot_of = parameter_results(problem, L, g, *opt, nb, r);
  correlations(slot_of, nb.spread, r);
  combinations(problem, L, g, *opt, nb, slot_of, r);
  if (options.diagnostics) residual_diagnostics(problem, L, opt->theta, r);
  return r;
}

std::vector<double> concentrations(const ModelInfo& model, std::span<const double> parameters,
                                   double s0, double second, std::span<const double> t) {
  std::vector<double> S(t.size(), s0);
  double p[MAX_NP] = {};
  for (std::size_t j = 0; j < parameters.size() && j < MAX_NP; ++j) p[j] = parameters[j];
  evaluate_curve(model, p, s0, second, t, {}, S.data(), nullptr);
  return S;
}

}  // namespace kin::analysis
