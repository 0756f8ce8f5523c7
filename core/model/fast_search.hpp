#pragma once
// The fast root search: the same SNEW, bit for bit, and the same outcome as the plain
// bracketing and bisection, from far fewer zero-function evaluations.
//
// The bisection's result is fixed by the sign of FY at each of its midpoints. FY is
// monotonic in S, and the model bounds the rounding error of FY as computed (FY_BOUND),
// so a midpoint that lies beyond a point whose |FY| exceeds twice the bound (a "certain"
// point) on the same side of the root has that point's sign without being evaluated.
// The search therefore
//   1. brackets exactly as the plain search does, evaluating FY once per new S1 or S2
//      (FY is a pure function, so a value at an unchanged end is reused);
//   2. closes in on the root with safeguarded secant steps (Anderson-Bjorck) inside the
//      bracket, and puts certain points on both sides of it, close to it;
//   3. replays the bisection step by step, deciding each midpoint beyond a certain point
//      by comparison and evaluating FY at every other midpoint.
// Only step 3 decides anything, and it evaluates every midpoint it cannot decide with
// certainty: when no certain point exists (a model without FY_BOUND, a negative
// coefficient, values that are not finite) it is the plain bisection itself.

#include <cmath>
#include <concepts>
#include <limits>

#include "core/model/root_search.hpp"

namespace kin {

template <class M>
concept BoundedZeroFunction = requires(const typename M::Coef& c, double S, double t) {
  { M::FY_BOUND(c, S, S, t) } -> std::convertible_to<double>;
};

namespace detail {

// The secant phase ends when the certain points are this close, or after this many
// evaluations; neither affects SNEW, only the number of evaluations.
inline constexpr int FAST_SECANT_STEPS = 24;
inline constexpr int FAST_PROBES = 6;

// FY with the evaluations counted and the values kept, so that no point is evaluated
// twice (a bisection below the spacing of doubles repeats its midpoints).
template <class M>
class ZeroFunction {
 public:
  ZeroFunction(const typename M::Coef& c, double t, int& count) : c_(c), t_(t), count_(count) {}
  void keep(double S, double f) {
    x_[slot_] = S;
    f_[slot_] = f;
    slot_ = (slot_ + 1) % SLOTS;
    if (n_ < SLOTS) ++n_;
  }
  double operator()(double S) {
    for (int k = 0; k < n_; ++k)
      if (x_[k] == S) return f_[k];
    ++count_;
    const double f = M::FY(c_, S, t_);
    keep(S, f);
    return f;
  }

 private:
  static constexpr int SLOTS = 8;
  const typename M::Coef& c_;
  double t_;
  int& count_;
  double x_[SLOTS] = {};
  double f_[SLOTS] = {};
  int n_ = 0, slot_ = 0;
};

}  // namespace detail

template <class M>
RootResult fast_search(const typename M::Coef& c, double t, double measured, double S0,
                       SolverState& st) {
  if constexpr (!BoundedZeroFunction<M>) {
    return plain_search<M>(c, t, measured, S0, st, nullptr);
  } else {
    RootResult r;
    auto accept = [&](double snew, double fynew, double chck) {
      r.SNEW = snew;
      r.FYNEW = fynew;
      r.CHCK = chck;
      return r;
    };
    auto above_root = [](double f) { return M::INCREASING ? f > 0 : f < 0; };

    // 1. The bracket search of the plain search, with each end evaluated once.
    double S1 = search_start<M>(c, measured, S0);
    double S2 = 2 * S1;
    if (c.frozen) return accept(S0, 0.0, 0.0);
    double FY1 = 0, FY2 = 0;
    bool new1 = true, new2 = true;
    double last2 = std::numeric_limits<double>::quiet_NaN();
    while (true) {
      if (S2 > S0) S2 = S0;
      if (new1) {
        ++r.evaluations;
        FY1 = M::FY(c, S1, t);
      }
      if (new2 || !(S2 == last2)) {
        ++r.evaluations;
        FY2 = M::FY(c, S2, t);
      }
      last2 = S2;
      new1 = new2 = false;
      st.FY2 = FY2;
      if (FY1 == 0) return S1 > S0 ? accept(S0, FY2, 0.0) : accept(S1, 0.0, 0.0);
      if (FY2 == 0) return accept(S2, 0.0, 0.0);
      if (FY1 * FY2 < 0) break;
      if (above_root(FY1)) {
        S1 = S1 / 2;
        new1 = true;
        if (S1 < S1_FLOOR) return accept(0.0, FY1, S1);
      } else {
        if (S2 >= S0) return accept(S0, FY2, 0.0);
        S2 = S2 * 2;
        new2 = true;
      }
    }

    // g = FY oriented to rise with S: negative below the root, positive above it.
    constexpr double orient = M::INCREASING ? 1.0 : -1.0;
    detail::ZeroFunction<M> fy(c, t, r.evaluations);
    fy.keep(S1, FY1);
    fy.keep(S2, FY2);
    double a = S1, ga = orient * FY1, b = S2, gb = orient * FY2;
    if (ga > 0) {
      std::swap(a, b);
      std::swap(ga, gb);
    }
    // N bounds the rounding error of FY on the whole bracket [a, b] (1.0E-300 covers
    // results among the subnormal numbers). A point x with |g(x)| > T = 2N has the sign of
    // the exact g, and so has every point of the bracket beyond it: |exact g| > N there.
    const double T = 2 * M::FY_BOUND(c, a, b, t) + 1.0E-300;
    const bool bounded = a < b && T < INFINITY && std::isfinite(ga) && std::isfinite(gb);
    // L: the highest certain point below the root; H: the lowest certain one above it.
    double L = -INFINITY, H = INFINITY;
    auto note = [&](double x, double g) {
      if (g < -T && x > L) L = x;
      if (g > T && x < H) H = x;
    };

    // 2. Certain points close to the root on both sides.
    if (bounded) {
      note(a, ga);
      note(b, gb);
      double xa = a, fa = ga, xb = b, fb = gb;  // Anderson-Bjorck ends, fa fb < 0
      double slope = (gb - ga) / (b - a);
      double x = 0.5 * (a + b);  // the estimate of the root
      for (int k = 0; k < detail::FAST_SECANT_STEPS; ++k) {
        const double lo = std::fmax(std::fmin(xa, xb), L), hi = std::fmin(std::fmax(xa, xb), H);
        x = xb - fb * (xb - xa) / (fb - fa);
        if (!(x > lo && x < hi)) x = lo + 0.5 * (hi - lo);
        // Once the steps are within a few rounding widths, the estimate is good enough
        // to place the certain points around it.
        if (std::fabs(x - xb) < 64 * std::fabs(T / slope)) break;
        const double gx = orient * fy(x);
        if (!std::isfinite(gx)) break;
        if (x != xb && gx != fb) slope = (gx - fb) / (x - xb);
        note(x, gx);
        if (!(std::fabs(gx) > T)) break;  // within rounding distance of the root
        if (gx * fb < 0) {
          xa = xb;
          fa = fb;
        } else {
          const double m = 1 - gx / fb;
          fa *= m > 0 ? m : 0.5;
        }
        xb = x;
        fb = gx;
      }
      // A certain point needs |g| > T, at a little more than T / slope from the root when
      // FY rounds well: probe there for each side still missing, widening on failure.
      double h = std::fmax(1.15 * std::fabs(T / slope), 2 * std::fabs(x) * std::numeric_limits<double>::epsilon());
      if (!(h < INFINITY)) h = 0;
      for (int p = 0; p < detail::FAST_PROBES && h > 0 && H - L > 2.5 * h; ++p) {
        if (x - L > 1.25 * h && x - h > a) note(x - h, orient * fy(x - h));
        if (H - x > 1.25 * h && x + h < b) note(x + h, orient * fy(x + h));
        if (x < L || x > H) x = 0.5 * (L + H);
        h *= 2;
      }
    }

    // 3. The bisection of the plain search; a midpoint beyond a certain point takes its
    // sign, every other one is evaluated.
    double SNEG, DS;
    if (FY1 < 0) {
      SNEG = S1;
      DS = S2 - S1;
    } else {
      SNEG = S2;
      DS = S1 - S2;
    }
    // FY < 0 is the side above the root for a falling FY, below it for a rising one.
    constexpr bool neg_below = M::INCREASING;
    double SNEW = SNEG, FYNEW = 0;
    for (int step = 0; step < MAX_BISECT; ++step) {
      DS = DS * 0.5;
      SNEW = SNEG + DS;
      if (SNEW > S0) SNEW = S0;
      // Every midpoint lies in [a, b] (a capped one is S0, then an end of the bracket),
      // where L and H decide. The test is written without branches on the side taken.
      const bool below = SNEW <= L, above = SNEW >= H;
      if (below | above) [[likely]] {
        SNEG = (neg_below ? below : above) ? SNEW : SNEG;
      } else {
        FYNEW = fy(SNEW);
        if (FYNEW < 0) SNEG = SNEW;
        if (FYNEW == 0) return accept(SNEW, FYNEW, std::fabs(DS));
      }
      if (std::fabs(DS) < DS_TOL) return accept(SNEW, FYNEW, std::fabs(DS));
    }
    r.SNEW = SNEW;
    r.FYNEW = FYNEW;
    r.converged = false;
    return r;
  }
}

}  // namespace kin
