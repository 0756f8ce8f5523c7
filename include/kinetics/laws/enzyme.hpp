#pragma once
// Saturation rate laws for the disappearance of a substrate, without biomass:
// uncompetitive inhibition (QUERVAL), competitive inhibition (FADRIEL), substrate
// inhibition (PIVRAXEN) and the plain hyperbolic law (SOLKAR).

#include <cmath>

#include "kinetics/objective/fy_bound.hpp"
#include "kinetics/objective/state.hpp"

namespace kin {

struct EnzymeModel {
  static constexpr int NP = 3;
  static constexpr bool INCREASING = false;
  static constexpr bool TRACE_FY2 = false;
  static constexpr const char* TRACE_BRACKET =
      "(/,1X,'I= ',I4,'  ITER = ',I3,' S1= ',G12.4,'  S2=',G12.4)";
  static bool usable_at(double S) { return S > 0; }
  // The largest |ln(S0/S)| and |S0 - S| for S in [SA, SB], for the bounds of FY's rounding.
  static double log_bound(double S0, double SA, double SB) {
    return std::fmax(abs_log_bound(S0 / SA), abs_log_bound(S0 / SB));
  }
  static double span(double S0, double SA, double SB) {
    return std::fmax(std::fabs(S0 - SA), std::fabs(S0 - SB));
  }  // FY = K ln(S0/S) + (S0 - S) - R t, or its negative: the rounding bound and the slopes
  // (sign +1 or -1) shared by FADRIEL and SOLKAR.
  static double log_linear_bound(double K, double S0, double SA, double SB, double R, double t) {
    if (!(K >= 0)) return INFINITY;
    return FY_ROUNDING * (K * (2 + 2 * log_bound(S0, SA, SB)) + 2 * span(S0, SA, SB) + 2 * std::fabs(R * t));
  }
  static FySlopes log_linear_slopes(double K, double S, double sign) {
    const double q = 1 / S, k = K * q;
    return {sign * (-k - 1), sign * (k * q), sign * (-2 * k * q * q)};
  }

};

// 1 + CI/K for an inhibition constant K; without inhibitor there is no inhibition, and a
// zero constant with inhibitor present stops the reaction (the factor is infinite).
inline double inhibition_factor(double CI, double K) {
  if (CI == 0) return 1.0;
  if (K == 0) return INFINITY;
  return 1 + CI / K;
}

inline bool frozen_by(double S0, double term) { return !(S0 > 0) || !std::isfinite(S0) || !std::isfinite(term); }

// QUERVAL: FY = KM ln(S0/S) + (1 + CI/KU)(S0 - S) - VM t.
struct Querval : EnzymeModel {
  struct Coef {
    bool frozen = false;
    double KM = 0, F = 0, VM = 0, S0 = 0;
  };
  static Coef prepare(const Vector& X, double S0, double CI) {
    Coef c{false, X[1], inhibition_factor(CI, X[0]), X[2], S0};
    c.frozen = frozen_by(S0, c.F) || !std::isfinite(c.KM);
    return c;
  }
  static double FY(const Coef& c, double S, double t) {
    return c.KM * std::log(c.S0 / S) + c.F * (c.S0 - S) - c.VM * t;
  }
  // A bound on the rounding error of FY at every S in [SA, SB]; FY falls with S while KM
  // and 1 + CI/KU are >= 0.
  static double rounding_bound(const Coef& c, double SA, double SB, double t) {
    if (!(c.KM >= 0 && c.F >= 0)) return INFINITY;
    return FY_ROUNDING * (c.KM * (2 + 2 * log_bound(c.S0, SA, SB)) + 3 * c.F * span(c.S0, SA, SB) +
                          2 * std::fabs(c.VM * t));
  }
  // The slopes of FY: -KM/S - F, KM/S^2, -2 KM/S^3.
  static FySlopes slopes(const Coef& c, double S) {
    const double q = 1 / S, k = c.KM * q;
    return {-k - c.F, k * q, -2 * k * q * q};
  }
  static bool usable(const Coef&, double S) { return usable_at(S); }
};

// FADRIEL: FY = KM (1 + CI/KC) ln(S0/S) + (S0 - S) - VM t.
struct Fadriel : EnzymeModel {
  struct Coef {
    bool frozen = false;
    double KMF = 0, VM = 0, S0 = 0;
  };
  static Coef prepare(const Vector& X, double S0, double CI) {
    const double KM = X[1];
    // With KM = 0 the rate is VM whatever the inhibitor does.
    Coef c{false, KM == 0 ? 0.0 : KM * inhibition_factor(CI, X[0]), X[2], S0};
    c.frozen = frozen_by(S0, c.KMF);
    return c;
  }
  static double FY(const Coef& c, double S, double t) {
    return c.KMF * std::log(c.S0 / S) + (c.S0 - S) - c.VM * t;
  }
  // A bound on the rounding error of FY at every S in [SA, SB]; FY falls with S while
  // KM (1 + CI/KC) is >= 0.
  static double rounding_bound(const Coef& c, double SA, double SB, double t) {
    return log_linear_bound(c.KMF, c.S0, SA, SB, c.VM, t);
  }
  // The slopes of FY: -KM'/S - 1, KM'/S^2, -2 KM'/S^3 with KM' = KM (1 + CI/KC).
  static FySlopes slopes(const Coef& c, double S) { return log_linear_slopes(c.KMF, S, 1.0); }
  static bool usable(const Coef&, double S) { return usable_at(S); }
};

// PIVRAXEN: FY = KM ln(S0/S) + (S0 - S) + (S0^2 - S^2) (1/(2 KI)) - VM t.
struct Pivraxen : EnzymeModel {
  static constexpr bool TRACE_FY2 = true;
  static constexpr const char* TRACE_BRACKET =
      "(/,1X,'I= ',I4,'  ITER = ',I3,' S1= ',G12.4,'  S2=',G12.4,' FY2 = ',G12.4)";
  struct Coef {
    bool frozen = false;
    double KM = 0, R = 0, VM = 0, S0 = 0, S0SQ = 0;
  };
  static Coef prepare(const Vector& X, double S0, double) {
    // A zero KI makes the inhibition term infinite: the reaction stops.
    Coef c{false, X[0], 1 / (2 * X[1]), X[2], S0, S0 * S0};
    c.frozen = frozen_by(S0, c.R) || !std::isfinite(c.S0SQ);
    return c;
  }
  static double FY(const Coef& c, double S, double t) {
    return c.KM * std::log(c.S0 / S) + (c.S0 - S) + (c.S0SQ - S * S) * c.R - c.VM * t;
  }
  // A bound on the rounding error of FY at every S in [SA, SB]; FY falls with S while KM
  // and 1/(2 KI) are >= 0.
  static double rounding_bound(const Coef& c, double SA, double SB, double t) {
    if (!(c.KM >= 0 && c.R >= 0)) return INFINITY;
    const double sq = std::fmax(SA * SA, SB * SB);
    return FY_ROUNDING * (c.KM * (2 + 2 * log_bound(c.S0, SA, SB)) + 2 * span(c.S0, SA, SB) +
                          3 * c.R * (c.S0SQ + sq) + 2 * std::fabs(c.VM * t));
  }
  // The slopes of FY: -KM/S - 1 - S/KI, KM/S^2 - 1/KI, -2 KM/S^3.
  static FySlopes slopes(const Coef& c, double S) {
    const double q = 1 / S, k = c.KM * q;
    return {-k - 1 - 2 * c.R * S, k * q - 2 * c.R, -2 * k * q * q};
  }
  static bool usable(const Coef&, double S) { return usable_at(S); }
};

// SOLKAR: FY = KS ln(S/S0) + (S - S0) + Umax t, rising with S.
struct Solkar : EnzymeModel {
  static constexpr int NP = 2;
  static constexpr bool INCREASING = true;
  struct Coef {
    bool frozen = false;
    double KS = 0, Umax = 0, S0 = 0;
  };
  static Coef prepare(const Vector& X, double S0, double) {
    Coef c{false, X[0], X[1], S0};
    c.frozen = frozen_by(S0, 0.0);
    return c;
  }
  static double FY(const Coef& c, double S, double t) {
    return c.KS * std::log(S / c.S0) + (S - c.S0) + c.Umax * t;
  }
  // A bound on the rounding error of FY at every S in [SA, SB]; FY rises with S while KS
  // is >= 0.
  static double rounding_bound(const Coef& c, double SA, double SB, double t) {
    return log_linear_bound(c.KS, c.S0, SA, SB, c.Umax, t);
  }
  // The slopes of FY: KS/S + 1, -KS/S^2, 2 KS/S^3.
  static FySlopes slopes(const Coef& c, double S) { return log_linear_slopes(c.KS, S, -1.0); }
  static bool usable(const Coef&, double S) { return usable_at(S); }
};

}  // namespace kin
