#pragma once
// The model concentration S(t) of each rate law to full precision, with its exact
// derivatives in the parameters by the implicit function theorem: at the root of the
// zero function F, dS/dp = -(dF/dp)/(dF/dS).
//
// Every zero function is written decreasing in S (SOLKAR's increasing FY is negated), and
// as a function of y = ln S it is concave for non-negative parameters. Newton's method in
// y then lands right of the root after its first step and descends to it monotonically
// from there, so a few steps from the measurement solve it without a bracket search.

#include <array>
#include <cmath>

#include "kinetics/laws/enzyme.hpp"
#include "kinetics/laws/growth.hpp"

namespace kin::analysis {

inline constexpr int MAX_NP = 3;

// One observation's model concentration and its derivatives in the parameters (programs'
// order; entries beyond the model's count are 0).
struct Point {
  double S = 0;
  std::array<double, MAX_NP> dS{};
};

// The settings and parameters of one curve, prepared once per evaluation of the curve.
template <class M>
struct Law;

namespace detail {

// Below this ln S the concentration is 0 (e^-745 is below the smallest double).
inline constexpr double LOG_FLOOR = -745.0;
inline constexpr int NEWTON_STEPS = 200;
inline constexpr double NEWTON_TOL = 1e-11;

// Newton in y = ln S on F decreasing and concave in y, from the measurement (or S0 when
// the measurement is unusable), never above ln S0 where F = -rate * t <= 0.
template <class L>
double solve_log(const L& law, double t, double measured) {
  const double s0 = law.s0;
  const double ymax = std::log(s0);
  double y = (measured > 0 && measured < s0) ? std::log(measured) : ymax;
  for (int step = 0; step < NEWTON_STEPS; ++step) {
    const double S = std::exp(y);
    const double f = law.F(S, t);
    if (f == 0) return S;
    const double d = S * law.dFdS(S);  // dF/dy < 0
    if (!(d < 0)) return S;            // flat: every S is as good
    double ynew = y - f / d;
    if (ynew > ymax) ynew = ymax;
    if (!(ynew > LOG_FLOOR)) return 0.0;  // used up before t
    const double dy = ynew - y;
    y = ynew;
    if (std::fabs(dy) < NEWTON_TOL) break;
  }
  return std::exp(y);
}

}  // namespace detail

// S(t) and dS/dp for one observation; measured is only the start of the search.
template <class M>
Point solve(const Law<M>& law, double t, double measured) {
  Point p;
  if (law.frozen || !(t > 0)) {
    p.S = law.s0;
    return p;
  }
  p.S = law.S(t, measured);
  if (!(p.S > 0)) {
    p.S = 0;
    return p;
  }
  const double dFdS = law.dFdS(p.S);
  if (!(dFdS < 0) || !std::isfinite(dFdS)) return p;
  std::array<double, MAX_NP> dF{};
  law.dFdp(p.S, t, dF);
  for (int j = 0; j < M::NP; ++j) p.dS[j] = -dF[j] / dFdS;
  return p;
}

inline Vector as_vector(const double* x, int np) {
  Vector X{};
  for (int j = 0; j < np; ++j) X[j] = x[j];
  return X;
}

// QUERVAL, FADRIEL and PIVRAXEN: Newton on the programs' own FY; the growth laws' search
// where a parameter is negative (growth_eval.cpp solves them otherwise).
template <class M>
struct NewtonLaw {
  typename M::Coef c;
  double s0;
  bool frozen;
  NewtonLaw(const double* x, double s0_, double second)
      : c(M::prepare(as_vector(x, M::NP), s0_, second)), s0(s0_), frozen(c.frozen) {}
  double F(double S, double t) const { return M::FY(c, S, t); }
  double dFdS(double S) const { return M::slopes(c, S).d1; }
  double S(double t, double measured) const { return detail::solve_log(*this, t, measured); }
};

// QUERVAL (KU, KM, VM): F = KM ln(S0/S) + (1 + CI/KU)(S0 - S) - VM t.
template <>
struct Law<Querval> : NewtonLaw<Querval> {
  double ci, ku;
  Law(const double* x, double s0_, double second) : NewtonLaw(x, s0_, second), ci(second), ku(x[0]) {}
  void dFdp(double S, double t, std::array<double, MAX_NP>& d) const {
    d[0] = ci == 0 ? 0.0 : -ci / (ku * ku) * (s0 - S);
    d[1] = std::log(s0 / S);
    d[2] = -t;
  }
};

// FADRIEL (KC, KM, VM): F = KM (1 + CI/KC) ln(S0/S) + (S0 - S) - VM t.
template <>
struct Law<Fadriel> : NewtonLaw<Fadriel> {
  double ci, kc, km;
  Law(const double* x, double s0_, double second)
      : NewtonLaw(x, s0_, second), ci(second), kc(x[0]), km(x[1]) {}
  void dFdp(double S, double t, std::array<double, MAX_NP>& d) const {
    const double L = std::log(s0 / S);
    d[0] = ci == 0 ? 0.0 : -km * ci / (kc * kc) * L;
    d[1] = inhibition_factor(ci, kc) * L;
    d[2] = -t;
  }
};

// PIVRAXEN (KM, KI, VM): F = KM ln(S0/S) + (S0 - S) + (S0^2 - S^2)/(2 KI) - VM t.
template <>
struct Law<Pivraxen> : NewtonLaw<Pivraxen> {
  double ki;
  Law(const double* x, double s0_, double second) : NewtonLaw(x, s0_, second), ki(x[1]) {}
  void dFdp(double S, double t, std::array<double, MAX_NP>& d) const {
    d[0] = std::log(s0 / S);
    d[1] = -(s0 * s0 - S * S) / (2 * ki * ki);
    d[2] = -t;
  }
};

// VARSO (KS, YLD, Umax): F = ln(XB/X0) + Q (ln(XB/X0) + ln(S0/S)) - Umax t with
// Q = KS YLD/(X0 + YLD S0), the programs' COEFA = 1 + Q and COEFB = Q.
template <>
struct Law<Varso> : NewtonLaw<Varso> {
  double ks, yld, x0;
  Law(const double* x, double s0_, double second)
      : NewtonLaw(x, s0_, second), ks(x[0]), yld(x[1]), x0(second) {}
  // G with ln(XB/X0) as log1p: exact where the yield or the substrate used is tiny.
  double F(double S, double t) const {
    return c.COEFA * std::log1p(yld * (s0 - S) / x0) + c.COEFB * std::log(s0 / S) - c.Umax * t;
  }
  void dFdp(double S, double t, std::array<double, MAX_NP>& d) const {
    const double den = x0 + yld * s0, XB = x0 + yld * (s0 - S);
    const double logs = std::log1p(yld * (s0 - S) / x0) + std::log(s0 / S);
    d[0] = yld / den * logs;
    d[1] = c.COEFA * (s0 - S) / XB + ks * x0 / (den * den) * logs;
    d[2] = -t;
  }
};

// BRELKAN (KC, YLD, Umax): F = ln(XB/X0) + KC YLD ln(S0/S) - Umax t.
template <>
struct Law<Brelkan> : NewtonLaw<Brelkan> {
  double kc, yld, x0;
  Law(const double* x, double s0_, double second)
      : NewtonLaw(x, s0_, second), kc(x[0]), yld(x[1]), x0(second) {}
  double F(double S, double t) const {
    return std::log1p(yld * (s0 - S) / x0) + c.COEFB * std::log(s0 / S) - c.Umax * t;
  }
  void dFdp(double S, double t, std::array<double, MAX_NP>& d) const {
    const double L = std::log(s0 / S);
    d[0] = yld * L;
    d[1] = (s0 - S) / (x0 + yld * (s0 - S)) + kc * L;
    d[2] = -t;
  }
};

// SOLKAR (KS, Umax): F = KS ln(S0/S) + (S0 - S) - Umax t, the programs' FY negated. The
// root in closed form: S = KS w with w + ln w = z, z = ln(S0/KS) + (S0 - Umax t)/KS; in
// y = ln S, G(y) = KS (ln S0 - y) + S0 - e^y - Umax t needs one exponential a step, and
// Halley's steps from a start near the root reach it in one or two.
template <>
struct Law<Solkar> {
  double ks, umax, s0, log_s0;
  bool frozen;
  Law(const double* x, double s0_, double) : Law(x, s0_, 0.0, std::log(s0_)) {}
  // With ln S0 given (the same S0's logarithm, kept from an evaluation before).
  Law(const double* x, double s0_, double, double log_s0_)
      : ks(x[0]), umax(x[1]), s0(s0_), log_s0(log_s0_), frozen(!(s0_ > 0) || !std::isfinite(s0_)) {}
  double F(double S, double t) const { return ks * std::log(s0 / S) + (s0 - S) - umax * t; }
  double dFdS(double S) const { return -ks / S - 1; }
  double S(double t, double measured) const;
  // The root at t from a start (y, S = e^y), both replaced by the root (S = 0 and y at
  // the floor where the substrate is used up before t); KS > 0.
  void root(double t, double& y, double& S) const;
  // rhs - KS y - e^y is G at t: the right-hand side root() works with.
  double rhs(double t) const { return ks * log_s0 + s0 - umax * t; }
  // One step of root()'s search from (y, S); true when it has ended there.
  bool step(double rhs, double& y, double& S) const {
    const double G = rhs - ks * y - S, a = ks + S;
    // Next to the root, the whole way there at once: with u = G/(KS + S) (the Newton step)
    // and sigma = S/(KS + S), the step d solves d + sigma (e^d - 1 - d) = u, whose inverse
    // series is d to rounding: to u^3 for |u| < 1E-5 (the first term left out below u^4/4,
    // 3E-21), to u^6 for |u| < 4E-3 (below u^7/7, 2.4E-18); then e^d by its series, to d^3
    // or to d^7 (the next term below 5E-21).
    const double inv = 1 / a, u = G * inv;
    const double size = std::fabs(u);
    if (size < 4e-3) {
      const double s = S * inv;
      const double c2 = -0.5 * s, c3 = s * (3 * s - 1) * (1.0 / 6);
      double d, e;
      if (size < 1e-5) {
        d = u * (1 + u * (c2 + u * c3));
        e = 1 + d * (1 + d * (0.5 + d * (1.0 / 6)));
      } else {
        const double c4 = -s * (s * (15 * s - 10) + 1) * (1.0 / 24),
                     c5 = s * (s * (s * (105 * s - 105) + 25) - 1) * (1.0 / 120),
                     c6 = -s * (s * (s * (s * (945 * s - 1260) + 490) - 56) + 1) * (1.0 / 720);
        d = u * (1 + u * (c2 + u * (c3 + u * (c4 + u * (c5 + u * c6)))));
        e = 1 + d * (1 + d * (0.5 + d * (1.0 / 6 + d * (1.0 / 24 + d * (1.0 / 120 + d * (1.0 / 720 + d * (1.0 / 5040)))))));
      }
      const double ynew = y + d;
      if (!(ynew < log_s0)) {  // never above ln S0, where G = -Umax t <= 0
        y = log_s0;
        S = s0;
      } else if (!(ynew > detail::LOG_FLOOR)) {
        y = detail::LOG_FLOOR;
        S = 0.0;
      } else {
        y = ynew;
        S *= e;
      }
      return true;
    }
    // Farther, Halley's step -2 G G1 / (2 G1^2 - G G'') (G1 = -(KS + S), G'' = -S) where its
    // correction of the Newton step is moderate (the denominator between 1 and 4 times
    // G1^2); else the plain Newton step u, which on this concave G lands right of the root
    // and descends.
    const double G1 = -a, g2 = G1 * G1, den = 2 * g2 + G * S;
    double ynew = y - (den > g2 && den < 4 * g2 ? 2 * G * G1 / den : -u);
    const bool top = !(ynew < log_s0);  // never above ln S0, where G = -Umax t <= 0
    if (top) ynew = log_s0;
    if (!(ynew > detail::LOG_FLOOR)) {
      y = detail::LOG_FLOOR;
      S = 0.0;
      return true;
    }
    const double dy = ynew - y;
    y = ynew;
    // A step from a root of nearby parameters: the series to dy^7 is e^dy to rounding
    // (the next term is below 3E-21), at a fraction of the exponential's cost.
    if (std::fabs(dy) < 1e-2 && !top) {
      S *= 1 + dy * (1 + dy * (0.5 + dy * (1.0 / 6 + dy * (1.0 / 24 + dy * (1.0 / 120 + dy * (1.0 / 720 + dy * (1.0 / 5040)))))));
      return false;
    }
    S = top ? s0 : std::exp(y);
    return false;
  }
  // The steps root() takes before the closed form finishes a search.
  static constexpr int STEPS = 12;
  // G at y for t, with S = e^y given: how far the start (y, S) is from the root at t.
  double G(double t, double y, double S) const { return rhs(t) - ks * y - S; }
  double closed_form(double t) const;
  void dFdp(double S, double t, std::array<double, MAX_NP>& d) const {
    d[0] = std::log(s0 / S);
    d[1] = -t;
  }
};

// w with w + ln w = z, the principal branch of Lambert W at e^z, without forming e^z.
double wright_omega(double z);

}  // namespace kin::analysis
