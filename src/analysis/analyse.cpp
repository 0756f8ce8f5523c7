// The analysis of a problem: the optimum from several starts, standard errors, profile
// intervals at two thresholds, verdicts, the determined products and AICc.

#include <array>
#include <boost/math/distributions/fisher_f.hpp>
#include <cmath>
#include <optional>

#include "kinetics/analysis/analysis.hpp"
#include "kinetics/analysis/combinations.hpp"
#include "kinetics/analysis/curve_eval.hpp"
#include "kinetics/analysis/profile.hpp"
#include "kinetics/analysis/programs.hpp"
#include "kinetics/analysis/race.hpp"
#include "kinetics/analysis/spread.hpp"
#include "kinetics/analysis/starts.hpp"

namespace kin::analysis {

namespace {

// Starts refined by Levenberg-Marquardt, after all have been screened by their objective.
inline constexpr int REFINED_STARTS = 2;
// An objective at most this fraction of the sum of the squared concentrations is an exact
// fit, and a linearised spread below EXACT_SPREAD (in log-parameters) there is rounding.
inline constexpr double EXACT_FIT = 1e-24;
inline constexpr double EXACT_SPREAD = 1e-6;
// A direction of the log-parameters whose singular value is this small beside the largest
// lies on a plateau of the objective (a constant beyond the data, or two running off
// together): warm starts cannot be trusted to leave it.
inline constexpr double PLATEAU = 1e-4;

std::optional<std::string> problem_error(const Problem& pb) {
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

// The quadratic model of the profile along c from the covariance at the optimum (s2 its
// residual variance); none on a direction the data do not fix.
void aim(ProfileSettings& ps, const Spread& sp, const Eigen::VectorXd& c, double s2) {
  const double var = c.dot(sp.covariance * c);
  ps.first_step = 0.1;
  ps.curvature = 0;
  ps.path.resize(0);
  if (!(var > 0) || !(s2 > 0)) return;
  ps.curvature = var / s2;
  ps.path = sp.covariance * c / var;
}

}  // namespace

Result analyse(const Problem& problem, const Options& options) {
  Result r;
  if (auto error = problem_error(problem)) {
    r.message = *error;
    return r;
  }
  const ModelInfo& model = *problem.model;
  const Layout L = make_layout(problem, options.start);
  for (int j = 0; j < L.np; ++j)
    if (L.slot[j * L.ncurves] < 0 && !(L.value[j * L.ncurves] > 0) && !(j < static_cast<int>(options.start.size()))) {
      r.message = "parameter " + model.parameters[j] + " is held fixed without a value";
      return r;
    }
  const Objective f(problem, L);
  r.n = f.NumResiduals();
  r.p = L.nfree;
  if (r.p == 0) {
    r.message = "every parameter is held fixed: nothing to fit";
    return r;
  }
  if (r.n <= r.p) {
    r.message = std::to_string(r.n) + " observations cannot determine " + std::to_string(r.p) + " parameters";
    return r;
  }
  if (!(options.level > 0 && options.level < 1)) {
    r.message = "the level must lie between 0 and 1";
    return r;
  }

  std::vector<std::vector<double>> given;
  if (!options.start.empty()) given.push_back(options.start);
  if (options.programs_result) {
    r.programs = programs_result(problem, options.start);
    if (r.programs && !r.programs->parameters.empty()) given.push_back(r.programs->parameters);
  }
  const std::vector<Eigen::VectorXd> starts = problem_starts(problem, L, given);
  const Optimum opt = best_fit(f, starts, REFINED_STARTS);
  if (opt.theta.size() != L.nfree || !std::isfinite(opt.summary.final_cost) || !opt.theta.allFinite()) {
    r.message = "the objective could not be evaluated at any start";
    return r;
  }
  r.termination = termination_of(opt.summary.stop);
  if (r.termination == Termination::iteration_limit) r.message = "the optimiser stopped at its iteration limit";
  r.rss = opt.summary.final_cost;
  r.aicc = aicc(r.rss, r.n, r.p);
  if (r.programs && r.rss > 0) r.rss_excess_percent = 100 * (r.programs->rss - r.rss) / r.rss;

  // Residuals, per-curve sums and the Jacobian at the optimum.
  Eigen::VectorXd e(r.n);
  Eigen::MatrixXd J(r.n, r.p);
  f(opt.theta.data(), e.data(), J.data());
  for (int k = 0; k < L.ncurves; ++k) {
    const Curve& c = problem.curves[k];
    const int b = f.curve_begin(k), m = f.curve_begin(k + 1) - b;
    r.curves.push_back({c.label, m, e.segment(b, m).squaredNorm(), c.s0, c.second});
  }
  const int dof = r.n - r.p;
  const Spread sp = spread(J, r.rss / dof);
  const double f1 = f_quantile(options.level, 1, dof);
  const double t_level = r.rss * (1 + f1 / dof);
  const bool profiles = options.profiles && r.rss > 0;
  const double t_crit =
      profiles ? r.rss * (1 + static_cast<double>(r.p) / dof * f_quantile(options.level, r.p, dof)) : t_level;
  ProfileSettings ps;
  ps.rss = r.rss;
  ps.thresholds = {t_level, t_crit};
  ps.reach = std::log(options.open_factor);
  ps.other_starts = starts;
  ps.plateau = sp.singular_values.size() > 0 &&
               !(sp.singular_values.minCoeff() >= PLATEAU * sp.singular_values.maxCoeff());

  // Every parameter in the programs' order (a per-curve one once per curve), the fixed
  // ones with their held values; the correlation follows the same order.
  const double t_lin = std::sqrt(f1);
  // A fit exact to rounding has no noise to scale the linearised spread by: there only a
  // spread at rounding level is a determined parameter (flat data fit "exactly" as a rate
  // runs to 0 and a constant to infinity; their standard errors mean nothing).
  double sum_c2 = 0;
  for (const Curve& c : problem.curves)
    for (double v : c.c) sum_c2 += v * v;
  const double reach_lin = r.rss <= EXACT_FIT * sum_c2 ? EXACT_SPREAD : ps.reach;
  std::vector<int> slot_of;  // per entry of r.parameters: its free slot, or -1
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
      if (sp.se[s]) pr.se = pr.value * *sp.se[s];
      if (profiles) {
        Eigen::VectorXd c = Eigen::VectorXd::Zero(L.nfree);
        c[s] = 1;
        aim(ps, sp, c, r.rss / dof);
        const ProfileEnds ends = profile(f, opt.theta, c, ps);
        pr.profile = to_interval(ends.lower[0], ends.upper[0]);
        pr.profile_rsscrit = to_interval(ends.lower[1], ends.upper[1]);
      } else {
        pr.profile = linear_interval(opt.theta[s], sp.se[s], t_lin, reach_lin);
      }
      pr.verdict = verdict_of(pr.profile);
      r.parameters.push_back(pr);
      slot_of.push_back(s);
    }
  }
  const std::size_t np = r.parameters.size();
  r.correlation.assign(np, std::vector<std::optional<double>>(np));
  for (std::size_t a = 0; a < np; ++a)
    for (std::size_t b = 0; b < np; ++b)
      if (slot_of[a] >= 0 && slot_of[b] >= 0) r.correlation[a][b] = sp.correlation[slot_of[a]][slot_of[b]];

  // Where a parameter is not determined, the products that are.
  bool all_determined = true;
  for (const ParameterResult& pr : r.parameters) all_determined = all_determined && (pr.fixed || pr.verdict == Verdict::determined);
  if (!all_determined) {
    std::vector<std::string> units;
    for (int s = 0; s < L.nfree; ++s) units.push_back(model.units[L.free_param[s]]);
    for (const Eigen::VectorXd& c : determined_products(sp, t_level - r.rss, units)) {
      Combination comb;
      comb.expression = product_expression(c, L.names);
      comb.unit = product_unit(c, units);
      comb.value = std::exp(c.dot(opt.theta));
      if (profiles) {
        ProfileSettings one = ps;
        one.thresholds = {t_level};
        aim(one, sp, c, r.rss / dof);
        const ProfileEnds ends = profile(f, opt.theta, c, one);
        comb.interval = to_interval(ends.lower[0], ends.upper[0]);
      } else {
        const double var = c.dot(sp.covariance * c);
        comb.interval = linear_interval(c.dot(opt.theta), var > 0 ? std::optional(std::sqrt(var)) : std::nullopt,
                                        t_lin, reach_lin);
      }
      r.combinations.push_back(comb);
    }
  }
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
