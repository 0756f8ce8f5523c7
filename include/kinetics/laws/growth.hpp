#pragma once
// Batch microbial growth on one limiting substrate with a constant yield (VARSO) and with
// growth saturated in the substrate-to-biomass ratio (BRELKAN). Both zero functions read
//   FY(S) = COEFA * ln(XB/X0) - COEFB * ln(S/S0) - Umax * t,  XB = X0 + YLD * (S0 - S),
// and fall as S grows. X(1) = KS or KC, X(2) = YLD, X(3) = Umax; C2 is X0.

#include <cmath>

#include "kinetics/objective/fy_bound.hpp"
#include "kinetics/objective/state.hpp"

namespace kin {

struct GrowthCoef {
  bool frozen = false;
  double COEFA = 0, COEFB = 0, YLD = 0, Umax = 0, S0 = 0, X0 = 0;
};

struct GrowthModel {
  static constexpr int NP = 3;
  static constexpr bool INCREASING = false;
  static constexpr bool TRACE_FY2 = false;
  static constexpr const char* TRACE_BRACKET =
      "(/,1X,'I= ',I4,'  ITER = ',I3,' S1= ',G12.4,'  S2=',G12.4)";
  using Coef = GrowthCoef;

  static double FY(const Coef& c, double S, double t) {
    return c.COEFA * std::log((c.X0 + c.YLD * (c.S0 - S)) / c.X0) - c.COEFB * std::log(S / c.S0) -
           c.Umax * t;
  }
  // The logarithms need S > 0 and a positive biomass.
  static bool usable(const Coef& c, double S) { return S > 0 && c.X0 + c.YLD * (c.S0 - S) > 0; }
  // A bound on the rounding error of FY at every S in [SA, SB]; FY falls with S while
  // COEFA, COEFB and YLD are >= 0. Each term is largest at one end of the interval.
  static double rounding_bound(const Coef& c, double SA, double SB, double t) {
    if (!(c.COEFA >= 0 && c.COEFB >= 0 && c.YLD >= 0)) return INFINITY;
    const double ya = c.YLD * (c.S0 - SA), yb = c.YLD * (c.S0 - SB);
    const double XA = c.X0 + ya, XB = c.X0 + yb;
    const double ratio = std::fmax(std::fabs(ya / XA), std::fabs(yb / XB));
    const double la = std::fmax(abs_log_bound(XA / c.X0), abs_log_bound(XB / c.X0));
    const double lb = std::fmax(abs_log_bound(SA / c.S0), abs_log_bound(SB / c.S0));
    return FY_ROUNDING * (c.COEFA * (3 + 2 * ratio + 2 * la) + c.COEFB * (2 + 2 * lb) +
                          2 * std::fabs(c.Umax * t));
  }

  // The slopes of FY, with p = YLD/XB and q = 1/S: -COEFA p - COEFB q,
  // -COEFA p^2 + COEFB q^2, -2 COEFA p^3 - 2 COEFB q^3.
  static FySlopes slopes(const Coef& c, double S) {
    const double p = c.YLD / (c.X0 + c.YLD * (c.S0 - S)), q = 1 / S;
    const double a = c.COEFA * p, b = c.COEFB * q;
    return {-a - b, -a * p + b * q, -2 * (a * p * p + b * q * q)};
  }

 protected:
  // The coefficients of a call from X(2) = YLD, X(3) = Umax and the program's COEFA, COEFB.
  static Coef with(const Vector& X, double S0, double X0, double COEFA, double COEFB) {
    Coef c;
    c.YLD = X[1];
    c.Umax = X[2];
    c.S0 = S0;
    c.X0 = X0;
    c.COEFA = COEFA;
    c.COEFB = COEFB;
    return finish(c);
  }
  // Without biomass or substrate, or where the coefficients overflow, nothing is consumed.
  static Coef finish(Coef c) {
    c.frozen = !(c.S0 > 0) || !(c.X0 > 0) || !std::isfinite(c.COEFA) || !std::isfinite(c.COEFB) ||
               !std::isfinite(c.S0) || !std::isfinite(c.X0 + c.YLD * c.S0);
    return c;
  }
};

struct Varso : GrowthModel {
  static Coef prepare(const Vector& X, double S0, double X0) {
    const double KS = X[0], YLD = X[1];
    return with(X, S0, X0, (X0 + KS * YLD + S0 * YLD) / (X0 + YLD * S0), (KS * YLD) / (X0 + YLD * S0));
  }
};

struct Brelkan : GrowthModel {
  static Coef prepare(const Vector& X, double S0, double X0) {
    const double KC = X[0], YLD = X[1];
    return with(X, S0, X0, 1.0, KC * YLD);
  }
};

}  // namespace kin
