#include <cmath>

#include "kinetics/analysis/curve_eval.hpp"

namespace kin::analysis {

namespace {

// A growth law on one curve written in v = ln(S0/S), the log of the substrate's fall:
//   F(v) = A ln(1 + b m) + B v - Umax t,  m = (S0 - S)/S0 = 1 - e^-v,  b = YLD S0/X0,
// where ln(1 + b m) = ln(XB/X0) (VARSO: B = Q = KS YLD/(X0 + YLD S0), A = 1 + Q; BRELKAN:
// A = 1, B = KC YLD). The programs' FY forms XB/X0 before its logarithm, which loses the
// digits of a tiny yield or a tiny use of substrate (near YLD = 1E-15 S is off by mg/L,
// and a profile's inner fits find minima that are not there); here both logarithms are
// carried as log1p and expm1 of their small parts. F rises and is concave in v, so
// Newton's method from the left of the root climbs to it without overshooting.
struct Growth {
  double A = 0, B = 0, b = 0, umax = 0;
  double v_used_up = 0;  // beyond this v, S0 e^-v is below the smallest double
};

// One search's state: v, m = -expm1(-v) and L = log1p(b m), each to full precision.
struct Root {
  double v = 0, m = 0, L = 0;
};

// ln of the smallest double over S0: beyond, the substrate is used up.
inline constexpr double LOG_SMALLEST = 745.0;
// A step this small is the last (when the curvature allows: see step()).
inline constexpr double LAST_STEP = 1e-5;
// Below this, expm1 and log1p are summed by their series to rounding (the first
// neglected term, x^7/7, is below 1E-17 of the sum).
inline constexpr double SERIES_BELOW = 2e-3;
inline constexpr int STEPS = 100;

Root at(const Growth& g, double v) {
  Root r;
  r.v = v;
  r.m = -std::expm1(-v);
  r.L = std::log1p(g.b * r.m);
  return r;
}

// 1 - e^-x and ln(1 + x) for |x| < SERIES_BELOW.
double one_minus_exp_minus(double x) {
  return x * (1 - x * (1.0 / 2 - x * (1.0 / 6 - x * (1.0 / 24 - x * (1.0 / 120 - x * (1.0 / 720))))));
}
double log_one_plus(double x) {
  return x * (1 - x * (1.0 / 2 - x * (1.0 / 3 - x * (1.0 / 4 - x * (1.0 / 5 - x * (1.0 / 6))))));
}

// One step of the search at rhs = Umax t; true when the root is reached (the error after
// the step is below rounding) or there is none (the substrate used up).
bool step(const Growth& g, double rhs, Root& r) {
  const double e = 1 - r.m, inv = 1 / (1 + g.b * r.m);  // 1 + b m = XB/X0
  const double h = g.b * e * inv;                           // dL/dv
  const double F = g.A * r.L + g.B * r.v - rhs;
  const double F1 = g.A * h + g.B, F2 = -g.A * h * (1 + g.b) * inv;
  if (F == 0) return true;
  if (!(F1 > 0) || !std::isfinite(F1)) {
    // Flat: only where every substrate is used (e = 0) without saturation (B = 0).
    if (F < 0) r = {g.v_used_up, 1, std::log1p(g.b)};
    return true;
  }
  // Halley's step where its correction of Newton's is moderate, else Newton's.
  const double g2 = F1 * F1, hden = 2 * g2 - F * F2;
  const bool halley = hden > g2 && hden < 4 * g2;
  double vnew = r.v - (halley ? 2 * F * F1 / hden : F / F1);
  if (!(vnew > 0)) {  // F(0) = -Umax t <= 0: left of the root
    r = {};
    return false;
  }
  if (vnew > g.v_used_up) {
    r = {vnew, 1, std::log1p(g.b)};
    return true;
  }
  const double dv = vnew - r.v, adv = std::fabs(dv), kF1 = std::fabs(F2) * adv;  // K |dv| F', K = F''/F'
  // The error after a Halley step is of the order of (K dv)^2 dv, after Newton's K dv^2
  // (relative in S, as v is).
  const bool done = adv < LAST_STEP && (halley ? kF1 < LAST_STEP * F1 : kF1 * adv < 1e-16 * F1);
  if (!(adv < SERIES_BELOW)) {
    r = at(g, vnew);
    return done;
  }
  // m + e (1 - e^-dv) and L + ln(1 + b dm/(1 + b m)) by their series: a step near the
  // root costs no exponential or logarithm.
  const double dm = e * one_minus_exp_minus(dv);
  const double x = g.b * dm * inv;
  r.v = vnew;
  r.m += dm;
  r.L = std::fabs(x) < SERIES_BELOW ? r.L + log_one_plus(x) : std::log1p(g.b * r.m);
  return done;
}

// Whether a is nearer the root at rhs than b by Newton's step |F/F'| (compared without
// dividing: F' (1 + b m) = A b (1 - m) + B (1 + b m) > 0).
bool nearer(const Growth& g, double rhs, const Root& a, const Root& b) {
  const double da = g.A * g.b * (1 - a.m) + g.B * (1 + g.b * a.m);
  const double db = g.A * g.b * (1 - b.m) + g.B * (1 + g.b * b.m);
  return std::fabs(g.A * a.L + g.B * a.v - rhs) * (1 + g.b * a.m) * db <
         std::fabs(g.A * b.L + g.B * b.v - rhs) * (1 + g.b * b.m) * da;
}

// The root at rhs from r; a search that does not settle is finished by bisection.
void solve(const Growth& g, double rhs, Root& r) {
  for (int k = 0; k < STEPS; ++k)
    if (step(g, rhs, r)) return;
  double lo = 0, hi = r.v > 1 ? 2 * r.v : 2;
  while (g.A * std::log1p(g.b * -std::expm1(-hi)) + g.B * hi < rhs) {
    lo = hi;
    hi *= 2;
    if (hi > g.v_used_up) {
      r = {hi, 1, std::log1p(g.b)};
      return;
    }
  }
  for (int k = 0; k < 200 && hi - lo > 1e-15 * hi; ++k) {
    const double mid = 0.5 * (lo + hi);
    const Root q = at(g, mid);
    (g.A * q.L + g.B * q.v < rhs ? lo : hi) = mid;
  }
  r = at(g, 0.5 * (lo + hi));
}

// A and B of the law (p: KS or KC, YLD, Umax).
template <class M>
void coefficients(const double* p, double s0, double x0, Growth& g);

template <>
void coefficients<Varso>(const double* p, double s0, double x0, Growth& g) {
  g.B = p[0] * p[1] / (x0 + p[1] * s0);
  g.A = 1 + g.B;
}

template <>
void coefficients<Brelkan>(const double* p, double, double, Growth& g) {
  g.A = 1;
  g.B = p[0] * p[1];
}

// dF/dp_j at the root r and time t, with L + v = ln(XB/X0) + ln(S0/S).
template <class M>
void parameter_slopes(const double* p, double s0, double x0, const Growth& g, const Root& r, double t, double* d);

template <>
void parameter_slopes<Varso>(const double* p, double s0, double x0, const Growth& g, const Root& r, double t,
                             double* d) {
  const double ks = p[0], yld = p[1], den = x0 + yld * s0, logs = r.L + r.v;
  d[0] = yld / den * logs;
  d[1] = g.A * s0 * r.m / (x0 * (1 + g.b * r.m)) + ks * x0 / (den * den) * logs;
  d[2] = -t;
}

template <>
void parameter_slopes<Brelkan>(const double* p, double s0, double x0, const Growth& g, const Root& r, double t,
                               double* d) {
  d[0] = p[1] * r.v;
  d[1] = s0 * r.m / (x0 * (1 + g.b * r.m)) + p[0] * r.v;
  d[2] = -t;
}

template <class M>
void evaluate_growth(const double* p, double s0, double x0, std::span<const double> t, std::span<const double> c,
                     double* S, double* dS, Warm* warm) {
  const Law<M> law(p, s0, x0);
  // The programs' law where it is frozen; its generic search where a parameter is negative
  // or not finite (no fit goes there: they are fitted in logarithms).
  if (law.frozen || !(p[0] >= 0 && p[1] >= 0 && p[2] >= 0) || !std::isfinite(p[0] + p[1] + p[2]))
    return evaluate_from_measurements(law, s0, t, c, S, dS);
  Growth g;
  coefficients<M>(p, s0, x0, g);
  g.b = p[1] * s0 / x0;
  g.umax = p[2];
  g.v_used_up = LOG_SMALLEST + std::log(s0);
  const bool from_warm = warm && warm->valid;
  const std::size_t n = t.size();
  Root prev;
  double t_prev = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Root r;
    const double ti = t[i];
    if (ti > 0) {
      // From the last evaluation's root or the previous observation's (when earlier: left
      // of this root), whichever is nearer by Newton's step; the previous observation's
      // costs no logarithm, and is the better after a long step of the parameters.
      const double rhs = g.umax * ti;
      if (ti >= t_prev) r = prev;
      if (from_warm && warm->S[i] < 1 && warm->y[i] >= 0) {
        const Root w{warm->y[i], warm->S[i], std::log1p(g.b * warm->S[i])};
        if (nearer(g, rhs, w, r)) r = w;
      }
      solve(g, rhs, r);
      prev = r;
      t_prev = ti;
    }
    const double Si = r.m < 1 ? s0 * (1 - r.m) : 0.0;
    S[i] = Si;
    if (warm) {
      warm->y[i] = r.v;
      warm->S[i] = r.m;
    }
    if (!dS) continue;
    double* d = dS + i * MAX_NP;
    d[0] = d[1] = d[2] = 0;
    if (!(ti > 0) || !(Si > 0)) continue;
    const double F1 = g.A * g.b * (1 - r.m) / (1 + g.b * r.m) + g.B;
    if (!(F1 > 0)) continue;
    // dS/dp = -(dF/dp)/(dF/dS), with dF/dS = -F'(v)/S.
    double dF[MAX_NP];
    parameter_slopes<M>(p, s0, x0, g, r, ti, dF);
    const double w = Si / F1;
    for (int j = 0; j < MAX_NP; ++j) d[j] = dF[j] * w;
  }
  if (warm) warm->valid = true;
}

}  // namespace

template <>
void evaluate_law<Varso>(const double* p, double s0, double second, std::span<const double> t,
                         std::span<const double> c, double* S, double* dS, Warm* warm) {
  evaluate_growth<Varso>(p, s0, second, t, c, S, dS, warm);
}

template <>
void evaluate_law<Brelkan>(const double* p, double s0, double second, std::span<const double> t,
                           std::span<const double> c, double* S, double* dS, Warm* warm) {
  evaluate_growth<Brelkan>(p, s0, second, t, c, S, dS, warm);
}

}  // namespace kin::analysis
