#include "kinetics/analysis/saturation_variants.hpp"

#include "kinetics/analysis/starts.hpp"

namespace kin::analysis {

namespace {

// Below this k t, tau and its slope by their series (the closed forms lose digits to
// cancellation there); the first term left out is below 1e-17 of the sum.
inline constexpr double SERIES_BELOW = 1e-2;

}  // namespace

double inactivation_time(double k, double t) {
  const double x = k * t;
  if (std::fabs(x) < SERIES_BELOW)  // t (1 - x/2 + x^2/6 - x^3/24 + x^4/120 - x^5/720 + x^6/5040)
    return t * (1 + x * (-1.0 / 2 + x * (1.0 / 6 + x * (-1.0 / 24 + x * (1.0 / 120 + x * (-1.0 / 720 + x / 5040))))));
  return -std::expm1(-x) / k;
}

double inactivation_time_slope(double k, double t) {
  const double x = k * t;
  if (std::fabs(x) < SERIES_BELOW)  // t^2 (-1/2 + x/3 - x^2/8 + x^3/30 - x^4/144 + x^5/840)
    return t * t * (-1.0 / 2 + x * (1.0 / 3 + x * (-1.0 / 8 + x * (1.0 / 30 + x * (-1.0 / 144 + x / 840)))));
  // d/dk (1 - e^-x)/k = (x e^-x - (1 - e^-x))/k^2
  const double em1 = std::expm1(-x);
  return (x * (1 + em1) + em1) / (k * k);
}

template <>
void evaluate_law<Inactivation>(const double* p, double s0, double, std::span<const double> t,
                                std::span<const double> c, double* S, double* dS, Warm* warm) {
  const double kinact = p[2], umax = p[1];
  const std::size_t n = t.size();
  thread_local std::vector<double> tau;
  tau.resize(n);
  for (std::size_t i = 0; i < n; ++i) tau[i] = t[i] > 0 ? inactivation_time(kinact, t[i]) : t[i];
  evaluate_law<Solkar>(p, s0, 0, tau, c, S, dS, warm);
  if (!dS) return;
  // dS/dkinact = dS/dtau dtau/dkinact, with dS/dtau = Umax dS/dUmax / tau.
  for (std::size_t i = 0; i < n; ++i) {
    double* d = dS + i * MAX_NP;
    d[2] = tau[i] > 0 ? umax * d[1] / tau[i] * inactivation_time_slope(kinact, t[i]) : 0.0;
  }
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
  for (double k : {0.03 * rate, 0.3 * rate}) out.push_back({K, umax, k});
}

void product_inhibition_starts(const CurveShape& s, double, double K, std::vector<std::vector<double>>& out) {
  const double umax = s.v0 * (K + s.s0) / s.s0;
  for (double kp : {10 * s.s0, s.s0}) out.push_back({K, umax, kp});
}

}  // namespace kin::analysis
