#include "kinetics/analysis/curve_eval.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include <vector>

namespace kin::analysis {

namespace {

// dS/dp of SOLKAR at the root (y, S) for t: -(dF/dp)/(dF/dS) with dF/dS = -(KS + S)/S;
// ln(S0/S) = ln S0 - y. Zero where nothing is left or at t = 0.
inline void solkar_slopes(const Law<Solkar>& law, double t, double y, double S, double* d) {
  // Without branches, so that the observations' divisions overlap.
  const bool live = (t > 0) & (S > 0);
  const double w = S / (law.ks + S);
  d[0] = live ? (law.log_s0 - y) * w : 0.0;
  d[1] = live ? -t * w : 0.0;
  d[2] = 0;
}

// The searches of every observation from its root at the last evaluation, side by side:
// one step of every search in a first pass, then a step of each unfinished one per pass,
// so that the steps of different observations overlap instead of each waiting for the
// one before; S and the slopes written once all have ended. False where an observation
// has no root from then to start from (used up at the last evaluation): the searches one
// after the other take over, from the roots the first pass has reached where nearer.
bool solve_from_warm(const Law<Solkar>& law_, std::span<const double> t, Warm& warm, double* __restrict S,
                     double* __restrict dS) {
  // The law and the roots' storage held locally: no store of a root can change them, so
  // they stay in registers across the loops.
  const Law<Solkar> law = law_;
  double* __restrict y = warm.y;
  double* __restrict Sw = warm.S;
  const std::size_t n = t.size();
  thread_local std::vector<std::size_t> open;
  thread_local std::vector<double> rhs;
  open.clear();
  rhs.resize(n);
  double* __restrict r = rhs.data();
  for (std::size_t i = 0; i < n; ++i) {
    if (!(t[i] > 0)) {
      y[i] = law.log_s0;
      Sw[i] = law.s0;
      continue;
    }
    if (!(Sw[i] > 0)) return false;
    r[i] = law.rhs(t[i]);
    if (!law.step(r[i], y[i], Sw[i])) open.push_back(i);
  }
  step_side_by_side(open, Law<Solkar>::STEPS - 1, [&](std::size_t i) { return law.step(r[i], y[i], Sw[i]); });
  for (const std::size_t i : open) {
    Sw[i] = law.closed_form(t[i]);
    y[i] = Sw[i] > 0 ? std::log(Sw[i]) : detail::LOG_FLOOR;
  }
  std::copy_n(Sw, n, S);
  if (dS)
    for (std::size_t i = 0; i < n; ++i) solkar_slopes(law, t[i], y[i], Sw[i], dS + i * MAX_NP);
  return true;
}

// SOLKAR: each search from a start whose G costs no exponential (S = e^y kept beside y):
// the last evaluation's roots side by side where each observation has one, otherwise
// one observation after the other from the previous observation's root or the last
// evaluation's, whichever is nearer by the Newton step.
void evaluate_solkar(const double* p, double s0, std::span<const double> t, std::span<const double> c,
                     double* S, double* dS, Warm* warm) {
  const Law<Solkar> law(p, s0, 0, detail::log_of_s0(s0));
  if (law.frozen || !(law.ks > 0)) return evaluate_from_measurements(law, s0, t, c, S, dS);
  if (warm && warm->valid && solve_from_warm(law, t, *warm, S, dS)) return;
  const std::size_t n = t.size();
  double y_prev = law.log_s0, S_prev = s0;
  for (std::size_t i = 0; i < n; ++i) {
    double y = law.log_s0, Si = s0;
    if (t[i] > 0) {
      if (S_prev > 0) {
        y = y_prev;
        Si = S_prev;
      } else if (c.size() > i && c[i] > 0 && c[i] < s0) {
        y = std::log(c[i]);
        Si = c[i];
      }
      if (warm && warm->valid && warm->S[i] > 0 &&
          std::fabs(law.G(t[i], warm->y[i], warm->S[i])) * (law.ks + Si) <
              std::fabs(law.G(t[i], y, Si)) * (law.ks + warm->S[i])) {
        y = warm->y[i];
        Si = warm->S[i];
      }
      law.root(t[i], y, Si);
    }
    S[i] = Si;
    if (warm) {
      warm->y[i] = y;
      warm->S[i] = Si;
    }
    if (Si > 0) {
      y_prev = y;
      S_prev = Si;
    }
    if (dS) solkar_slopes(law, t[i], y, Si, dS + i * MAX_NP);
  }
  if (warm) warm->valid = true;
}

}  // namespace

namespace detail {

double log_of_s0(double s0) {
  thread_local double last_s0 = 1, last_log = 0;
  if (!(s0 == last_s0)) {
    last_log = std::log(s0);
    last_s0 = s0;
  }
  return last_log;
}

}  // namespace detail

template <>
void evaluate_law<Solkar>(const double* p, double s0, double, std::span<const double> t, std::span<const double> c,
                          double* S, double* dS, Warm* warm) {
  evaluate_solkar(p, s0, t, c, S, dS, warm);
}

namespace {

template <class M>
RateFit fit_rate(const double* p, double s0, double second, std::span<const double> t, std::span<const double> c,
                 std::span<const double> weights) {
  RateFit r;
  const Law<M> law(p, s0, second);
  if (law.frozen) return r;
  for (std::size_t i = 0; i < t.size() && i < c.size(); ++i) {
    // Only where the measurement lies strictly between 0 and S0 is G defined and positive.
    if (!(t[i] > 0) || !(c[i] > 0) || !(c[i] < s0)) continue;
    const double g = law.F(c[i], 0.0);
    if (!std::isfinite(g)) continue;
    const double w = i < weights.size() ? weights[i] : 1.0;
    r.gt += w * g * t[i];
    r.tt += w * t[i] * t[i];
  }
  return r;
}

// The growth laws' G at the measurements, A ln(1 + YLD (S0 - c)/X0) + B ln(S0/c), has two
// logarithms a measurement: the restarts a profile's confirmation screens fit the rate of
// one curve at many parameter values, most sharing their yield with the one before. The
// logarithms of the last curve and yield seen on this thread are kept (the curve known by
// its values, not by where they are stored), each taken as F takes it: the same G to the
// bit.
struct GrowthLogs {
  std::vector<double> c;       // the measurements they are of
  double s0 = NAN, x0 = NAN, yld = NAN;
  std::vector<double> used, ratio;  // ln(1 + YLD (S0 - c)/X0) at yld; ln(S0/c)
};

// The logarithms of G at the measurements c for S0, X0 and YLD, from those kept where the
// same.
const GrowthLogs& growth_logs(std::span<const double> c, double s0, double x0, double yld) {
  thread_local GrowthLogs k;
  const bool same_curve = k.s0 == s0 && k.c.size() == c.size() && std::equal(c.begin(), c.end(), k.c.begin());
  if (!same_curve) {
    k.c.assign(c.begin(), c.end());
    k.s0 = s0;
    k.ratio.resize(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) k.ratio[i] = std::log(s0 / c[i]);
    k.yld = NAN;
  }
  if (!(k.x0 == x0 && k.yld == yld)) {
    k.x0 = x0;
    k.yld = yld;
    k.used.resize(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) k.used[i] = std::log1p(yld * (s0 - c[i]) / x0);
  }
  return k;
}

// The growth laws' rate fit on the kept logarithms: G = COEFA ln(XB/X0) + COEFB ln(S0/S)
// (BRELKAN: COEFA = 1), the sum as fit_rate forms it.
template <class M>
RateFit fit_growth_rate(const double* p, double s0, double second, std::span<const double> t,
                        std::span<const double> c, std::span<const double> weights) {
  RateFit r;
  const Law<M> law(p, s0, second);
  if (law.frozen) return r;
  const std::size_t n = std::min(t.size(), c.size());
  const GrowthLogs& k = growth_logs(c.first(n), s0, second, p[1]);
  const double a = std::is_same_v<M, Brelkan> ? 1.0 : law.c.COEFA;
  for (std::size_t i = 0; i < n; ++i) {
    if (!(t[i] > 0) || !(c[i] > 0) || !(c[i] < s0)) continue;
    const double g = a * k.used[i] + law.c.COEFB * k.ratio[i] - law.c.Umax * 0.0;
    if (!std::isfinite(g)) continue;
    const double w = i < weights.size() ? weights[i] : 1.0;
    r.gt += w * g * t[i];
    r.tt += w * t[i] * t[i];
  }
  return r;
}

}  // namespace

int rate_parameter(LawId law) {
  return law == LawId::solkar || law == LawId::inactivation || law == LawId::product_inhibition ? 1 : 2;
}

bool rate_fits(LawId law) { return law != LawId::inactivation && law != LawId::product_inhibition; }

RateFit rate_fit(const ModelInfo& model, const double* p, double s0, double second, std::span<const double> t,
                 std::span<const double> c, std::span<const double> weights) {
  switch (model.id) {
    case LawId::varso: return fit_growth_rate<Varso>(p, s0, second, t, c, weights);
    case LawId::brelkan: return fit_growth_rate<Brelkan>(p, s0, second, t, c, weights);
    case LawId::querval: return fit_rate<Querval>(p, s0, second, t, c, weights);
    case LawId::fadriel: return fit_rate<Fadriel>(p, s0, second, t, c, weights);
    case LawId::pivraxen: return fit_rate<Pivraxen>(p, s0, second, t, c, weights);
    case LawId::solkar: return fit_rate<Solkar>(p, s0, second, t, c, weights);
    default: return {};  // no G(S) - rate t form: the rate is left where it is
  }
}

void evaluate_curve(const ModelInfo& model, const double* p, double s0, double second, std::span<const double> t,
                    std::span<const double> c, double* S, double* dS, Warm* warm) {
  model.evaluate(p, s0, second, t, c, S, dS, warm);
}

}  // namespace kin::analysis
