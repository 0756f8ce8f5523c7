#pragma once
// Two laws beyond the programs', each the two-parameter saturation law with one more
// constant and solved through it, so that S(t) costs what that law's does:
//
// - enzyme inactivation during the assay (KS, Umax, kinact), first-order loss of activity:
//   dS/dt = -Umax e^(-kinact t) S/(KS + S) is the two-parameter law in the time
//   tau = (1 - e^(-kinact t))/kinact (tau = t at kinact = 0);
// - competitive inhibition by the product P = S0 - S (KS, Umax, KP):
//   dS/dt = -Umax S/(KS (1 + P/KP) + S) integrates to
//   K' ln(S0/S) + a (S0 - S) = Umax t with K' = KS (1 + S0/KP) and a = 1 - KS/KP, which
//   for a > 0 is the two-parameter law with the constants K'/a and Umax/a. On one curve
//   only those two are seen: KP and KS part only over curves at several S0.

#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "kinetics/analysis/curve_eval.hpp"

namespace kin::analysis {

struct Inactivation {
  static constexpr int NP = 3;
};
struct ProductInhibition {
  static constexpr int NP = 3;
};

// tau = (1 - e^(-k t))/k and d tau/dk, to rounding also as k t -> 0.
double inactivation_time(double k, double t);
double inactivation_time_slope(double k, double t);

// The product law where a = 1 - KS/KP <= 0 (KP <= KS), which is no two-parameter law:
// Newton in ln S on F = K' ln(S0/S) + a (S0 - S) - Umax t, which falls with S on (0, S0]
// (K' + a S = KS + S + KS P/KP > 0) and is convex in ln S for a < 0, so Newton's steps
// from a point left of the root climb to it without overshooting.
template <>
struct Law<ProductInhibition> {
  double ks, kp, umax, s0, kprime, a;
  bool frozen;
  Law(const double* x, double s0_, double)
      : ks(x[0]), kp(x[2]), umax(x[1]), s0(s0_), kprime(x[0] * (1 + s0_ / x[2])), a(1 - x[0] / x[2]),
        frozen(!(s0_ > 0) || !std::isfinite(s0_) || !std::isfinite(kprime) || !std::isfinite(a)) {}
  double F(double S, double t) const { return kprime * std::log(s0 / S) + a * (s0 - S) - umax * t; }
  double dFdS(double S) const { return -kprime / S - a; }
  double S(double t, double measured) const;
  void dFdp(double S, double t, std::array<double, MAX_NP>& d) const {
    const double L = std::log(s0 / S), q = ks / (kp * kp);
    d[0] = (1 + s0 / kp) * L - (s0 - S) / kp;
    d[1] = -t;
    d[2] = q * ((s0 - S) - s0 * L);
  }
};

template <>
void evaluate_law<Inactivation>(const double* p, double s0, double second, std::span<const double> t,
                                std::span<const double> c, double* S, double* dS, Warm* warm);
template <>
void evaluate_law<ProductInhibition>(const double* p, double s0, double second, std::span<const double> t,
                                     std::span<const double> c, double* S, double* dS, Warm* warm);

// Their start rules: the two-parameter law's start for K with the extra constant at two
// scales (kinact about 3% and 30% of the initial relative rate; KP at 10 S0 and S0).
void inactivation_starts(const CurveShape& shape, double second, double K, std::vector<std::vector<double>>& out);
void product_inhibition_starts(const CurveShape& shape, double second, double K,
                               std::vector<std::vector<double>>& out);

}  // namespace kin::analysis
