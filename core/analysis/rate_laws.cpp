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
  const double rhs = ks * log_s0 + s0 - umax * t;  // G(y) = rhs - KS y - e^y
  double y = (measured > 0 && measured < s0) ? std::log(measured) : log_s0;
  for (int step = 0; step < 12; ++step) {
    const double S = std::exp(y);
    const double G = rhs - ks * y - S, G1 = -ks - S;  // G'' = -S
    // Halley's correction of the Newton step where it is moderate; far from the root the
    // plain Newton step, which on this concave G lands right of the root and descends.
    const double a = 1 + G * S / (2 * G1 * G1);
    double ynew = y - G / G1 / (a > 0.5 && a < 2 ? a : 1.0);
    if (!(ynew < log_s0)) ynew = log_s0;
    if (!(ynew > detail::LOG_FLOOR)) return 0.0;
    const double dy = ynew - y;
    y = ynew;
    // The error after a Halley step is of the order of the cube of the step before it.
    if (std::fabs(dy) < 1e-5) return std::exp(y);
  }
  return closed_form(t);
}

double Law<Solkar>::closed_form(double t) const {
  const double z = std::log(s0 / ks) + (s0 - umax * t) / ks;
  const double S = ks * wright_omega(z);
  return S < s0 ? S : s0;
}

}  // namespace kin::analysis
