#include "kinetics/analysis/saturation_variants.hpp"


#include "kinetics/analysis/starts.hpp"

namespace kin::analysis {

namespace {

// Below this k t, tau and its slope by their series (the closed forms lose up to eps/(k t)
// to cancellation: 2E-15 here); the first term left out is below 1E-19 of the sum.
inline constexpr double SERIES_BELOW = 0.1;

}  // namespace

double inactivation_time(double k, double t) {
  const double x = k * t;
  if (std::fabs(x) < SERIES_BELOW) {  // t sum (-x)^n/(n+1)!
    double s = 1.0 / 39916800;
    for (double c : {-1.0 / 3628800, 1.0 / 362880, -1.0 / 40320, 1.0 / 5040, -1.0 / 720, 1.0 / 120, -1.0 / 24, 1.0 / 6,
                     -1.0 / 2, 1.0})
      s = s * x + c;
    return t * s;
  }
  return -std::expm1(-x) / k;
}

double inactivation_time_slope(double k, double t) {
  const double x = k * t;
  if (std::fabs(x) < SERIES_BELOW) {  // t^2 sum (-1)^n n x^(n-1)/(n+1)!
    double s = 1.0 / 3991680;
    for (double c : {-1.0 / 403200, 1.0 / 45360, -1.0 / 5760, 1.0 / 840, -1.0 / 144, 1.0 / 30, -1.0 / 8, 1.0 / 3, -1.0 / 2})
      s = s * x + c;
    return t * t * s;
  }
  // d/dk (1 - e^-x)/k = (x e^-x - (1 - e^-x))/k^2
  const double em1 = std::expm1(-x);
  return (x * (1 + em1) + em1) / (k * k);
}

template <>
void evaluate_law<Inactivation>(const double* p, double s0, double, std::span<const double> t,
                                std::span<const double> c, double* S, double* dS, Warm* warm) {
  const double k = p[2], umax = p[1];
  const std::size_t n = t.size();
  // tau and, for the derivatives, Umax (dtau/dk)/tau, from one exponential an observation.
  thread_local std::vector<double> tau, ratio, e;
  tau.resize(n);
  ratio.resize(n);
  e.resize(n);
  double* ep = e.data();
  const double* tp = t.data();
  const double inv = 1 / k;
  for (std::size_t i = 0; i < n; ++i) ep[i] = std::exp(-std::fabs(k * tp[i]));
  if (!dS) {
    for (std::size_t i = 0; i < n; ++i) {
      const double ti = t[i];
      tau[i] = !(ti > 0) ? ti : std::fabs(k * ti) < SERIES_BELOW ? inactivation_time(k, ti) : (1 - ep[i]) * inv;
    }
    return evaluate_law<Solkar>(p, s0, 0, tau, c, S, nullptr, warm);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const double ti = t[i], x = k * ti;
    if (!(ti > 0)) {
      tau[i] = ti;
      ratio[i] = 0;
    } else if (std::fabs(x) < SERIES_BELOW) {
      tau[i] = inactivation_time(k, ti);
      ratio[i] = umax * inactivation_time_slope(k, ti) / tau[i];
    } else {
      const double em1 = e[i] - 1;
      tau[i] = -em1 * inv;
      // (dtau/dk)/tau = -(x e^-x + expm1(-x))/(k expm1(-x))
      ratio[i] = -umax * (x * e[i] + em1) * inv / em1;
    }
  }
  evaluate_law<Solkar>(p, s0, 0, tau, c, S, dS, warm);
  // dS/dkinact = dS/dtau dtau/dkinact, with dS/dtau = Umax dS/dUmax / tau.
  for (std::size_t i = 0; i < n; ++i) dS[i * MAX_NP + 2] = dS[i * MAX_NP + 1] * ratio[i];
}

double Law<ProductInhibition>::S(double t, double measured) const {
  if (!(a < 0)) return detail::solve_log(*this, t, measured);
  // Left of the root: F >= K' (ln S0 - y) + a S0 - Umax t >= 0 at y = ln S0 + (a S0 - Umax t)/K'.
  const double ymax = std::log(s0);
  double y = ymax + (a * s0 - umax * t) / kprime;
  if (!(y > detail::LOG_FLOOR)) {
    y = detail::LOG_FLOOR;
    if (!(F(std::exp(y), t) > 0)) return 0.0;  // used up before t
  }
  for (int step = 0; step < detail::NEWTON_STEPS; ++step) {
    const double Sy = std::exp(y), f = F(Sy, t);
    if (!(f > 0)) return Sy;
    const double d = Sy * dFdS(Sy);
    if (!(d < 0)) return Sy;
    const double ynew = std::fmin(y - f / d, ymax);
    const double dy = ynew - y;
    y = ynew;
    if (std::fabs(dy) < detail::NEWTON_TOL) break;
  }
  return std::exp(y);
}

template <>
void evaluate_law<ProductInhibition>(const double* p, double s0, double second, std::span<const double> t,
                                     std::span<const double> c, double* S, double* dS, Warm* warm) {
  const double ks = p[0], umax = p[1], kp = p[2];
  const double a = 1 - ks / kp;
  const double ke = ks * (kp + s0) / (kp - ks), ue = umax * kp / (kp - ks);
  if (!(a > 0) || !std::isfinite(ke) || !std::isfinite(ue)) {
    if (warm) warm->valid = false;
    return evaluate_from_measurements(Law<ProductInhibition>(p, s0, second), s0, t, c, S, dS);
  }
  // The two-parameter law in Ke = KS (KP + S0)/(KP - KS) and Ue = Umax KP/(KP - KS).
  const double pe[MAX_NP] = {ke, ue, 0};
  evaluate_law<Solkar>(pe, s0, 0, t, c, S, dS, warm);
  if (!dS) return;
  // Each factor over g = KP - KS on its own: g^2 overflows where KP runs off.
  const double g = kp - ks, r = kp / g;
  const double dke_dks = (kp + s0) / g * r, dke_dkp = -(ks / g) * ((ks + s0) / g);
  const double due_dumax = r, due_dks = umax / g * r, due_dkp = -(umax / g) * (ks / g);
  for (std::size_t i = 0; i < t.size(); ++i) {
    double* d = dS + i * MAX_NP;
    const double d_ke = d[0], d_ue = d[1];
    d[0] = d_ke * dke_dks + d_ue * due_dks;
    d[1] = d_ue * due_dumax;
    d[2] = d_ke * dke_dkp + d_ue * due_dkp;
  }
}

void inactivation_starts(const CurveShape& s, double, double K, std::vector<std::vector<double>>& out) {
  const double umax = s.v0 * (K + s.s0) / s.s0, rate = s.v0 / s.s0;
  for (double k : {0.03 * rate, 0.3 * rate, rate, 3 * rate}) out.push_back({K, umax, k});
}

void product_inhibition_starts(const CurveShape& s, double, double K, std::vector<std::vector<double>>& out) {
  const double umax = s.v0 * (K + s.s0) / s.s0;
  for (double kp : {10 * s.s0, s.s0}) out.push_back({K, umax, kp});
}

}  // namespace kin::analysis
