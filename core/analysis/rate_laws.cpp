#include "core/analysis/rate_laws.hpp"

#include <boost/math/special_functions/lambert_w.hpp>

namespace kin::analysis {

double wright_omega(double z) {
  // Up to e^700 the library's W is exact; beyond, e^z overflows and w = z - ln z is
  // already within (ln z / z) of the root: a few Newton steps on w + ln w - z finish it.
  if (z < 700) return boost::math::lambert_w0(std::exp(z));
  double w = z - std::log(z);
  for (int i = 0; i < 4; ++i) w -= (w + std::log(w) - z) / (1 + 1 / w) ;
  return w;
}

double Law<Solkar>::S(double t, double measured) const {
  if (!(ks > 0)) {
    // Zero order: S falls linearly until it is used up.
    const double S = s0 - umax * t;
    return S > 0 ? S : 0.0;
  }
  double y = (measured > 0 && measured < s0) ? std::log(measured) : log_s0;
  double S = y == log_s0 ? s0 : measured;
  root(t, y, S);
  return S;
}

void Law<Solkar>::root(double t, double& y, double& S) const {
  const double rhs = ks * log_s0 + s0 - umax * t;  // G(y) = rhs - KS y - e^y
  for (int step = 0; step < 12; ++step) {
    const double G = rhs - ks * y - S, G1 = -ks - S;  // G'' = -S
    // Halley's step -2 G G1 / (2 G1^2 - G G'') where its correction of the Newton step
    // -G/G1 is moderate (the denominator between 1 and 4 times G1^2); far from the root
    // the plain Newton step, which on this concave G lands right of the root and descends.
    const double g2 = G1 * G1, den = 2 * g2 + G * S;
    double ynew = y - (den > g2 && den < 4 * g2 ? 2 * G * G1 / den : G / G1);
    const bool top = !(ynew < log_s0);  // never above ln S0, where G = -Umax t <= 0
    if (top) ynew = log_s0;
    if (!(ynew > detail::LOG_FLOOR)) {
      y = detail::LOG_FLOOR;
      S = 0.0;
      return;
    }
    const double dy = ynew - y;
    y = ynew;
    // The error after a Halley step is of the order of the cube of the step before it;
    // then e^dy to rounding by its series spares the exponential.
    if (std::fabs(dy) < 1e-5) {
      S = top ? s0 : S * (1 + dy * (1 + dy * (0.5 + dy * (1.0 / 6))));
      return;
    }
    S = top ? s0 : std::exp(y);
  }
  S = closed_form(t);
  y = S > 0 ? std::log(S) : detail::LOG_FLOOR;
}

double Law<Solkar>::closed_form(double t) const {
  const double z = std::log(s0 / ks) + (s0 - umax * t) / ks;
  const double S = ks * wright_omega(z);
  return S < s0 ? S : s0;
}

}  // namespace kin::analysis
