#include "kinetics/analysis/starts.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <cmath>

#include "kinetics/laws/enzyme.hpp"
#include "kinetics/analysis/yield_starts.hpp"

namespace kin::analysis {

CurveShape curve_shape(const Curve& curve) {
  CurveShape s;
  s.s0 = curve.s0;
  const std::size_t n = curve.t.size();
  if (n == 0 || !(curve.s0 > 0)) return s;
  // The secant from (0, S0) to the first point that has used a tenth of the substrate
  // (or to the last point): an initial rate not swamped by the noise of the first points.
  std::size_t i = 0;
  while (i + 1 < n && (curve.s0 - curve.c[i] < 0.1 * curve.s0 || !(curve.t[i] > 0))) ++i;
  if (curve.t[i] > 0) s.v0 = (curve.s0 - curve.c[i]) / curve.t[i];
  for (std::size_t k = 0; k < n; ++k) {
    if (curve.c[k] <= 0.5 * curve.s0) {
      const double tp = k ? curve.t[k - 1] : 0, cp = k ? curve.c[k - 1] : curve.s0;
      const double f = cp == curve.c[k] ? 1 : (cp - 0.5 * curve.s0) / (cp - curve.c[k]);
      s.half_life = tp + f * (curve.t[k] - tp);
      break;
    }
  }
  s.final_level = curve.c[n - 1] / curve.s0;
  return s;
}

namespace {

bool usable(const std::vector<double>& p) {
  for (double v : p)
    if (!(v > 0) || !std::isfinite(v)) return false;
  return true;
}

// Michaelis-like constants spread around the value that the initial rate and the
// half-life give together (t1/2 v0 lies between S0/2, zero order, and S0 ln 2, first order).
std::vector<double> saturation_constants(const CurveShape& s) {
  std::vector<double> K{0.1 * s.s0, s.s0, 10 * s.s0, 100 * s.s0};
  if (s.half_life > 0 && s.v0 > 0) {
    const double a = s.half_life * s.v0;
    const double km = s.s0 * (a - 0.5 * s.s0) / (s.s0 * std::log(2.0) - a);
    if (km > 0 && std::isfinite(km)) K.push_back(km);
  }
  return K;
}

// Growth: KS (or KC), YLD, Umax, with dS/dt at 0 = -(Umax/YLD) X0 S0/(KS + S0) (VARSO; KC X0
// in place of KS for BRELKAN).
void growth_starts(bool varso, const CurveShape& s, double second, double K, std::vector<std::vector<double>>& out) {
  const double X0 = second > 0 ? second : 1.0, S0 = s.s0;
  for (double yld : {0.5, 0.05}) {
    const double ks = varso ? K : K / X0 / 10;
    const double sat = varso ? K : ks * X0;
    out.push_back({ks, yld, s.v0 * yld * (sat + S0) / (S0 * X0)});
  }
}

// The saturation constant and rate of the integrated two-parameter law read as a line
// through the origin, S0 - S = Umax t - K ln(S0/S), fitted to the measured points by
// least squares: near the optimum wherever the curve fixes both, so that the race
// from there is short. Each point weighted by the inverse square of dG/dS = 1 + K/S,
// K from the unweighted line, so that noise on the last, small concentrations does
// not swamp it. None where the line does not give two positive numbers.
std::optional<std::array<double, 2>> integrated_line(const Curve& curve) {
  const double S0 = curve.s0;
  // ln(S0/S) of each usable point (t > 0, S > 0), taken once for both passes.
  thread_local std::vector<double> z;
  z.assign(curve.t.size(), NAN);
  for (std::size_t i = 0; i < curve.t.size(); ++i)
    if (curve.t[i] > 0 && curve.c[i] > 0) z[i] = std::log(S0 / curve.c[i]);
  std::array<double, 2> kv{0, 0};
  for (int pass = 0; pass < 2; ++pass) {
    double tt = 0, tz = 0, zz = 0, ty = 0, zy = 0;
    for (std::size_t i = 0; i < curve.t.size(); ++i) {
      if (std::isnan(z[i])) continue;
      const double t = curve.t[i], y = S0 - curve.c[i];
      const double g = pass == 0 ? 1.0 : 1 + kv[0] / curve.c[i], w = 1 / (g * g);
      tt += w * t * t;
      tz += w * t * z[i];
      zz += w * z[i] * z[i];
      ty += w * t * y;
      zy += w * z[i] * y;
    }
    // y = U t - K z: the normal equations [tt -tz; tz -zz] (U, K) = (ty, zy).
    const double det = tz * tz - tt * zz;
    if (!(det != 0) || !std::isfinite(det)) return std::nullopt;
    const double U = (tz * zy - zz * ty) / det, K = (tt * zy - tz * ty) / det;
    if (!(K > 0) || !(U > 0) || !std::isfinite(K) || !std::isfinite(U)) return std::nullopt;
    kv = {K, U};
  }
  return kv;
}

// The first-order rate constant k of ln(S0/S) = k t fitted to the measured points as a
// line through the origin; NaN where no point is usable.
double first_order_rate(const Curve& curve) {
  double tz = 0, tt = 0;
  for (std::size_t i = 0; i < curve.t.size(); ++i)
    if (curve.t[i] > 0 && curve.c[i] > 0) {
      tz += curve.t[i] * std::log(curve.s0 / curve.c[i]);
      tt += curve.t[i] * curve.t[i];
    }
  return tt > 0 ? tz / tt : NAN;
}

}  // namespace

void varso_starts(const CurveShape& s, double second, double K, std::vector<std::vector<double>>& out) {
  growth_starts(true, s, second, K, out);
}

void brelkan_starts(const CurveShape& s, double second, double K, std::vector<std::vector<double>>& out) {
  growth_starts(false, s, second, K, out);
}

// QUERVAL: KU, KM, VM with v0 = VM S0/(KM + (1 + CI/KU) S0).
void querval_starts(const CurveShape& s, double CI, double K, std::vector<std::vector<double>>& out) {
  const double S0 = s.s0, ku = CI > 0 ? CI : S0;
  out.push_back({ku, K, s.v0 * (K + inhibition_factor(CI, ku) * S0) / S0});
}

// FADRIEL: KC, KM, VM with KM (1 + CI/KC) the apparent constant K.
void fadriel_starts(const CurveShape& s, double CI, double K, std::vector<std::vector<double>>& out) {
  const double S0 = s.s0, kc = CI > 0 ? CI : S0;
  out.push_back({kc, K / inhibition_factor(CI, kc), s.v0 * (K + S0) / S0});
}

// PIVRAXEN: KM, KI, VM.
void pivraxen_starts(const CurveShape& s, double, double K, std::vector<std::vector<double>>& out) {
  const double S0 = s.s0;
  for (double ki : {10 * S0, S0}) out.push_back({K, ki, s.v0 * (K + S0 + S0 * S0 / ki) / S0});
}

// SOLKAR: KS, Umax.
void solkar_starts(const CurveShape& s, double, double K, std::vector<std::vector<double>>& out) {
  out.push_back({K, s.v0 * (K + s.s0) / s.s0});
}

namespace {

// The curve's observations in time order (equal times in the order given).
Curve time_ordered(const Curve& curve) {
  std::vector<std::size_t> order(curve.t.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return curve.t[a] < curve.t[b]; });
  Curve out;
  out.label = curve.label;
  out.s0 = curve.s0;
  out.second = curve.second;
  for (const std::size_t i : order) {
    out.t.push_back(curve.t[i]);
    out.c.push_back(curve.c[i]);
  }
  return out;
}

}  // namespace

std::vector<std::vector<double>> data_starts(const ModelInfo& model, const Curve& given) {
  // The shape is read along time: rows given in another order are read sorted.
  const bool ordered = given.t.size() != given.c.size() || std::is_sorted(given.t.begin(), given.t.end());
  const Curve sorted = ordered ? Curve{} : time_ordered(given);
  const Curve& curve = ordered ? given : sorted;
  CurveShape s = curve_shape(curve);
  std::vector<std::vector<double>> out;
  const std::vector<double> constants = saturation_constants(s);
  out.reserve(2 * constants.size());  // a law gives one or two starts a constant
  // Without a usable initial rate, the rate that uses S0 up over the whole curve.
  if (!(s.v0 > 0)) s.v0 = s.s0 / std::max(curve.t.empty() ? 1.0 : curve.t.back(), 1e-12);
  for (double K : constants) model.starts(s, curve.second, K, out);
  // For the laws whose one curve is the two-parameter law's with apparent constants; last,
  // so that the programs' guess (the first start) stays what it was. (Where a third
  // parameter bends the curve, substrate inhibition or inactivation, the line's start
  // would take the place of one that leads to a lower valley.)
  if (model.id == LawId::solkar || model.id == LawId::querval || model.id == LawId::fadriel)
    if (const auto line = integrated_line(curve)) {
      CurveShape at_line = s;
      at_line.v0 = (*line)[1] * s.s0 / ((*line)[0] + s.s0);
      model.starts(at_line, curve.second, (*line)[0], out);
    }
  // Inhibition by the product is first order at finite constants, KP = KS (Umax/(KS + S0)
  // the rate constant), and goes on past it where KP < KS, a curve slowing faster than
  // first order: a start there, so that such a curve is not led off to the first-order
  // limit of the two-parameter law's side (KS, Umax and KP -> infinity).
  if (model.id == LawId::product_inhibition)
    if (const double k = first_order_rate(curve); k > 0) out.push_back({s.s0, 2 * s.s0 * k, s.s0});
  // The growth laws read more starts off their integrated law (yield_starts.hpp).
  if (model.id == LawId::varso || model.id == LawId::brelkan)
    for (std::vector<double>& p : yield_line_starts(curve, model.id == LawId::brelkan)) out.push_back(std::move(p));
  out.erase(std::remove_if(out.begin(), out.end(), [](const auto& p) { return !usable(p); }), out.end());
  return out;
}

namespace {

// The log-parameters of the natural parameters `of(k)` gives for curve k of `curves`
// (the last for those beyond), without a copy of them.
template <class Of>
Eigen::VectorXd theta_of(const ParameterSlots& L, std::size_t curves, Of of) {
  Eigen::VectorXd theta(L.nfree);
  for (int s = 0; s < L.nfree; ++s) {
    const int k = L.free_curve[s] < 0 ? 0 : L.free_curve[s];
    const std::vector<double>& p = of(std::min<std::size_t>(k, curves - 1));
    theta[s] = std::log(p[L.free_param[s]]);
  }
  return theta;
}

// The curves' starts take the inhibition constant from the first curve's: S0 where that
// is the control (CI = 0), while the curves show it on the scale of the concentrations
// that inhibit. From S0 a solve may run off to no inhibition (the constant -> infinity)
// past a lower valley nearer that scale, or onto the plateau where the inhibited curves
// stand still (-> 0): each data start again with the constant at the largest inhibitor
// concentration and at ten times it. Starts repeated (a curve with fewer starts than the
// first repeats its last) are left out first: several valleys are raced, and a repeated
// start takes the place of one that may lead to another.
void add_inhibitor_scale_starts(const Problem& problem, const ParameterSlots& L, std::size_t given,
                                std::vector<Eigen::VectorXd>& out) {
  double largest = 0;
  for (const Curve& c : problem.curves)
    if (std::isfinite(c.second)) largest = std::max(largest, c.second);
  if (!(largest > 0)) return;
  for (std::size_t i = given; i < out.size();)
    if (std::find(out.begin() + static_cast<std::ptrdiff_t>(given), out.begin() + static_cast<std::ptrdiff_t>(i), out[i]) !=
        out.begin() + static_cast<std::ptrdiff_t>(i))
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  const int slot = L.slot[0];
  const std::size_t derived = out.size();
  for (const double f : {1.0, 10.0})
    for (std::size_t i = given; i < derived; ++i) {
      Eigen::VectorXd x = out[i];
      x[slot] = std::log(f * largest);
      out.push_back(std::move(x));
    }
}

}  // namespace

Eigen::VectorXd to_theta(const ParameterSlots& L, const std::vector<std::vector<double>>& per_curve) {
  return theta_of(L, per_curve.size(), [&](std::size_t k) -> const std::vector<double>& { return per_curve[k]; });
}

std::vector<Eigen::VectorXd> problem_starts(const Problem& problem, const ParameterSlots& L,
                                            const std::vector<std::vector<double>>& given) {
  std::vector<Eigen::VectorXd> out;
  auto positive = [&](const std::vector<double>& p) {
    if (static_cast<int>(p.size()) < L.np) return false;
    for (int s = 0; s < L.nfree; ++s)
      if (!(p[L.free_param[s]] > 0) || !std::isfinite(p[L.free_param[s]])) return false;
    return true;
  };
  std::vector<std::vector<std::vector<double>>> derived;
  derived.reserve(problem.curves.size());
  for (const Curve& c : problem.curves) derived.push_back(data_starts(*problem.model, c));
  std::size_t count = 0;
  for (const auto& d : derived) count = std::max(count, d.size());
  out.reserve(given.size() + count);
  for (const auto& p : given)
    if (positive(p)) out.push_back(theta_of(L, 1, [&](std::size_t) -> const std::vector<double>& { return p; }));
  // The i-th start of every curve (its last where it has fewer), where every curve has one.
  const bool every = std::none_of(derived.begin(), derived.end(), [](const auto& d) { return d.empty(); });
  for (std::size_t i = 0; every && i < count; ++i)
    out.push_back(theta_of(L, derived.size(), [&](std::size_t k) -> const std::vector<double>& {
      return derived[k][std::min(i, derived[k].size() - 1)];
    }));
  if (several_inhibitor_concentrations(problem, L)) add_inhibitor_scale_starts(problem, L, given.size(), out);
  return out;
}

bool several_inhibitor_concentrations(const Problem& problem, const ParameterSlots& L) {
  const LawId id = problem.model->id;
  if ((id != LawId::querval && id != LawId::fadriel) || problem.curves.size() < 2) return false;
  const int slot = L.slot[0];  // the inhibition constant, of the first curve
  if (slot < 0 || L.free_curve[slot] >= 0) return false;
  for (const Curve& c : problem.curves)
    if (c.second != problem.curves.front().second) return true;
  return false;
}

}  // namespace kin::analysis
