#include <cmath>
#include <vector>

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
  double Ab = 0, Ab1 = 0;  // A b and A b (1 + b)
  double v_used_up = 0;    // beyond this v, S0 e^-v is below the smallest double
  // dF/dp = (kd G, yd m/(1 + b m) + yd2 G, -t), G = L + v (VARSO) or v (BRELKAN).
  double kd = 0, yd = 0, yd2 = 0;
  bool G_has_L = false;
};

// One search's state: v, m = -expm1(-v) and L = log1p(b m), each to full precision.
struct Root {
  double v = 0, m = 0, L = 0;
};

// ln of the smallest double over S0: beyond, the substrate is used up.
inline constexpr double LOG_SMALLEST = 745.0;
// A step this small is the last (when the curvature allows: see step()).
inline constexpr double LAST_STEP = 1e-5;
// Below this, expm1 and log1p are summed by their series to rounding (see below); below
// SHORT_SERIES, by shorter ones.
inline constexpr double SERIES_BELOW = 0.05, SHORT_SERIES = 2e-3;
// A Newton step this small (and its x = b dm/(1 + b m)) is the last, and two terms of
// each series are exact to rounding: the first left out is below 2E-17 of the sum.
inline constexpr double TINY_STEP = 1e-8;
inline constexpr int STEPS = 100;
// The searches from the last evaluation's roots, side by side, take this many steps each
// at most; one still open is finished on its own (solve()).
inline constexpr int SIDE_BY_SIDE_STEPS = 8;

double one_minus_exp_minus(double x);
double log_one_plus(double x);

// ln(1 + x) for x >= 0: by its series where that is short, else by the library's.
double log1p_of(double x) { return x < SERIES_BELOW ? log_one_plus(x) : std::log1p(x); }

Root at(const Growth& g, double v) {
  Root r;
  r.v = v;
  r.m = v < SERIES_BELOW ? one_minus_exp_minus(v) : -std::expm1(-v);
  r.L = log1p_of(g.b * r.m);
  return r;
}

Root used_up(const Growth& g, double v) { return {v, 1, std::log1p(g.b)}; }

// 1 - e^-x for |x| < SERIES_BELOW by its Taylor series, to x^6 below SHORT_SERIES and to
// x^9 above (the first term left out is below 1E-17 of the sum), summed in Estrin's order
// so that the products do not wait on one another.
double one_minus_exp_minus(double x) {
  const double x2 = x * x, x4 = x2 * x2;
  const double low = (1 - x * (1.0 / 2)) + x2 * (1.0 / 6 - x * (1.0 / 24));
  if (std::fabs(x) < SHORT_SERIES) return x * (low + x4 * (1.0 / 120 - x * (1.0 / 720)));
  const double high = (1.0 / 120 - x * (1.0 / 720)) + x2 * (1.0 / 5040 - x * (1.0 / 40320));
  return x * (low + x4 * (high + x4 * (1.0 / 362880)));
}
// ln(1 + x) for |x| < SERIES_BELOW: below SHORT_SERIES by its Taylor series to x^6, above
// as 2 atanh(u), u = x/(2 + x) <= 0.0257, by its series to u^11 (the first term left out
// is below 1E-17 of the sum either way).
double log_one_plus(double x) {
  if (std::fabs(x) < SHORT_SERIES) {
    const double x2 = x * x;
    return x * ((1 - x * (1.0 / 2)) + x2 * ((1.0 / 3 - x * (1.0 / 4)) + x2 * (1.0 / 5 - x * (1.0 / 6))));
  }
  const double u = x / (2 + x), w = u * u, w2 = w * w;
  return 2 * u * ((1 + w * (1.0 / 3)) + w2 * ((1.0 / 5 + w * (1.0 / 7)) + w2 * (1.0 / 9 + w * (1.0 / 11))));
}

// Newton's step where it is at most TINY_STEP and its error, K dv^2 with K = C/(N D), is
// below rounding: the step after a Halley step near the root, most of the time. Its
// updates of m and L take two terms of their series. False (nothing done) where it is
// not such a step, or would take more than a quarter of m away (as in step()).
bool last_step(const Growth& g, double F, double e, double D, double inv, double N, double C, Root& r) {
  const double dv = -F * D / N, dm = e * dv * (1 - 0.5 * dv), x = g.b * dm * inv;
  if (!(C * dv * dv < 1e-16 * N * D) || !(std::fabs(x) < TINY_STEP) || !(dm > -0.25 * r.m) || !(r.v + dv > 0))
    return false;
  r.v += dv;
  r.m += dm;
  r.L += x * (1 - 0.5 * x);
  return true;
}

// One step of the search at rhs = Umax t; true when the root is reached (the error after
// the step is below rounding) or there is none (the substrate used up). With D = 1 + b m
// = XB/X0 the slopes are F' = N/D and F'' = -C/D^2, N = A b (1 - m) + B D and
// C = A b (1 + b) (1 - m), so that the step takes one division; 1/D, for the series, is
// off the step's path.
bool step(const Growth& g, double rhs, Root& r) {
  const double e = 1 - r.m, D = 1 + g.b * r.m, inv = 1 / D;
  const double F = g.A * r.L + g.B * r.v - rhs;
  const double N = g.Ab * e + g.B * D, C = g.Ab1 * e;
  if (F == 0) return true;
  if (!(N > 0 && N < INFINITY)) {
    // Flat: only where every substrate is used (e = 0) without saturation (B = 0).
    if (F < 0) r = used_up(g, g.v_used_up);
    return true;
  }
  if (std::fabs(F) * D < TINY_STEP * N && last_step(g, F, e, D, inv, N, C, r)) return true;
  // Halley's step where its correction of Newton's is moderate, else Newton's:
  // 2 F F'/(2 F'^2 - F F'') = 2 F N D/(2 N^2 + F C), F/F' = F D/N.
  const double N2 = N * N, hden = 2 * N2 + F * C;
  const bool halley = hden > N2 && hden < 4 * N2;
  const double vnew = r.v - (halley ? 2 * F * N * D : F * D) / (halley ? hden : N);
  if (!(vnew > 0)) {  // F(0) = -Umax t <= 0: left of the root
    r = {};
    return false;
  }
  if (vnew > g.v_used_up) {
    r = used_up(g, vnew);
    return true;
  }
  // The error after a Halley step is of the order of (K dv)^2 dv, after Newton's K dv^2
  // (relative in S, as v is), K = |F''|/F' = C/(N D); either only where the curvature
  // hardly changes over the step, K dv small (from S0 at a huge yield a Newton step is a
  // tiny part of the way, ln(1 + b m) growing by tens along it).
  const double dv = vnew - r.v, adv = std::fabs(dv), kND = C * adv;
  const bool done = adv < LAST_STEP && kND < LAST_STEP * N * D && (halley || kND * adv < 1e-16 * N * D);
  if (adv < SERIES_BELOW) {
    // m + e (1 - e^-dv) and L + ln(1 + b dm/(1 + b m)) by their series: a step near the
    // root costs no exponential or logarithm. Not where the step takes more than a quarter
    // of m away: m and L would lose digits to the difference (at a tiny yield L is of
    // the order of b m, and every digit of it counts).
    const double dm = e * one_minus_exp_minus(dv), x = g.b * dm * inv;
    if (dm > -0.25 * r.m) {
      r.v = vnew;
      r.m += dm;
      r.L = std::fabs(x) < SERIES_BELOW ? r.L + log_one_plus(x) : std::log1p(g.b * r.m);
      return done;
    }
  }
  r = at(g, vnew);
  return done;
}

// Whether a is nearer the root at rhs than b by Newton's step |F/F'| (compared without
// dividing: F' (1 + b m) = A b (1 - m) + B (1 + b m) > 0).
bool nearer(const Growth& g, double rhs, const Root& a, const Root& b) {
  const double da = g.Ab * (1 - a.m) + g.B * (1 + g.b * a.m);
  const double db = g.Ab * (1 - b.m) + g.B * (1 + g.b * b.m);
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
      r = used_up(g, hi);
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

// The law's coefficients on one curve (p: KS or KC, YLD, Umax).
template <class M>
Growth coefficients(const double* p, double s0, double x0);

template <>
Growth coefficients<Varso>(const double* p, double s0, double x0) {
  Growth g;
  const double ks = p[0], yld = p[1], den = x0 + yld * s0;
  g.B = ks * yld / den;
  g.A = 1 + g.B;
  g.kd = yld / den;
  g.yd = g.A * s0 / x0;
  g.yd2 = ks * x0 / (den * den);
  g.G_has_L = true;
  return g;
}

template <>
Growth coefficients<Brelkan>(const double* p, double s0, double x0) {
  Growth g;
  g.A = 1;
  g.B = p[0] * p[1];
  g.kd = p[1];
  g.yd = s0 / x0;
  g.yd2 = p[0];
  return g;
}

// ln(1 + b m) at observation i's start from the last evaluation's root: from the anchor
// (b m and its log1p at an earlier root, where kept) by log1p((b m - w)/(1 + w)) where
// that is short by its series and under a quarter of the anchor's (the result is then
// within an ulp or two, with no error carried from one evaluation to the next); else
// taken afresh and kept as the anchor.
double start_log(const Growth& g, const Warm& warm, std::size_t i, double m) {
  const double bm = g.b * m;
  if (!warm.bm) return log1p_of(bm);
  const double w = warm.bm[i], lw = warm.log_bm[i], x = (bm - w) / (1 + w);
  if (std::fabs(x) < SERIES_BELOW && std::fabs(x) < 0.25 * lw) return lw + log_one_plus(x);
  const double l = log1p_of(bm);
  warm.bm[i] = bm;
  warm.log_bm[i] = l;
  return l;
}

// Every observation's search from its root at the last evaluation, side by side. False
// (no root set) where an observation has none to start from (its substrate used up
// then).
bool solve_from_warm(const Growth& g, std::span<const double> t, const Warm& warm, Root* roots) {
  const std::size_t n = t.size();
  thread_local std::vector<std::size_t> open;
  open.clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (!(t[i] > 0)) {
      roots[i] = {};
      continue;
    }
    const double m = warm.S[i];
    if (!(m < 1 && warm.y[i] >= 0)) return false;
    roots[i] = {warm.y[i], m, start_log(g, warm, i, m)};
    open.push_back(i);
  }
  step_side_by_side(open, SIDE_BY_SIDE_STEPS, [&](std::size_t i) { return step(g, g.umax * t[i], roots[i]); });
  for (const std::size_t i : open) solve(g, g.umax * t[i], roots[i]);
  return true;
}

// Each observation's search one after the other, from the previous observation's root
// (when earlier: left of this root) or the last evaluation's, whichever is nearer by
// Newton's step.
void solve_in_turn(const Growth& g, std::span<const double> t, const Warm* warm, Root* roots) {
  const bool from_warm = warm && warm->valid;
  Root prev;
  double t_prev = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    Root r;
    const double ti = t[i];
    if (ti > 0) {
      const double rhs = g.umax * ti;
      if (ti >= t_prev) r = prev;
      if (from_warm && warm->S[i] < 1 && warm->y[i] >= 0) {
        const Root w{warm->y[i], warm->S[i], log1p_of(g.b * warm->S[i])};
        if (nearer(g, rhs, w, r)) r = w;
      }
      solve(g, rhs, r);
      prev = r;
      t_prev = ti;
    }
    roots[i] = r;
  }
}

template <class M>
void evaluate_growth(const double* p, double s0, double x0, std::span<const double> t, std::span<const double> c,
                     double* S, double* dS, Warm* warm) {
  const Law<M> law(p, s0, x0);
  // The programs' law where it is frozen; its generic search where a parameter is negative
  // or not finite (no fit goes there: they are fitted in logarithms).
  if (law.frozen || !(p[0] >= 0 && p[1] >= 0 && p[2] >= 0) || !std::isfinite(p[0] + p[1] + p[2]))
    return evaluate_from_measurements(law, s0, t, c, S, dS);
  Growth g = coefficients<M>(p, s0, x0);
  g.b = p[1] * s0 / x0;
  g.umax = p[2];
  g.Ab = g.A * g.b;
  g.Ab1 = g.Ab * (1 + g.b);
  g.v_used_up = LOG_SMALLEST + detail::log_of_s0(s0);
  const std::size_t n = t.size();
  thread_local std::vector<Root> roots;
  roots.resize(n);
  if (!(warm && warm->valid && solve_from_warm(g, t, *warm, roots.data()))) solve_in_turn(g, t, warm, roots.data());
  for (std::size_t i = 0; i < n; ++i) {
    const Root& r = roots[i];
    const double Si = r.m < 1 ? s0 * (1 - r.m) : 0.0;
    S[i] = Si;
    if (warm) {
      warm->y[i] = r.v;
      warm->S[i] = r.m;
    }
    if (!dS) continue;
    double* d = dS + i * MAX_NP;
    d[0] = d[1] = d[2] = 0;
    if (!(t[i] > 0) || !(Si > 0)) continue;
    // dS/dp = -(dF/dp)/(dF/dS), with dF/dS = -F'(v)/S = -N/(D S).
    const double D = 1 + g.b * r.m, N = g.Ab * (1 - r.m) + g.B * D;
    if (!(N > 0)) continue;
    const double G = g.G_has_L ? r.L + r.v : r.v, w = Si / N;
    d[0] = g.kd * G * D * w;
    d[1] = (g.yd * r.m + g.yd2 * G * D) * w;
    d[2] = -t[i] * D * w;
    // At a huge yield kd D overflows where the slope does not (N > B D bounds D/N): taken
    // as kd (D/N) there only, so that every other curve's slopes keep their rounding.
    if (!std::isfinite(d[0])) d[0] = g.kd * (D / N) * G * Si;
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
