#include "kinetics/analysis/rate_laws.hpp"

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
  const double r = rhs(t);
  for (int k = 0; k < STEPS; ++k)
    if (step(r, y, S)) return;
  S = closed_form(t);
  y = S > 0 ? std::log(S) : detail::LOG_FLOOR;
}

double Law<Solkar>::closed_form(double t) const {
  const double z = std::log(s0 / ks) + (s0 - umax * t) / ks;
  const double S = ks * wright_omega(z);
  return S < s0 ? S : s0;
}

}  // namespace kin::analysis
