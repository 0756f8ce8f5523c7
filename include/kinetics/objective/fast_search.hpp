#pragma once
// The fast root search: the same SNEW, bit for bit, and the same outcome as the plain
// bracketing and bisection, from far fewer zero-function evaluations.
//
// The plain search's path is fixed by the sign of FY at each point it evaluates: the
// bracket ends S1 and S2 and the bisection's midpoints. FY is monotonic in S, and the
// model bounds the rounding error of FY as computed (rounding_bound), so a point beyond a
// "certain" point (one where |FY| exceeds the threshold T, twice the bound) on the same
// side of the root has that point's sign without being evaluated. The search therefore
//   1. locates the root with Halley steps on FY and its slopes (slopes), from the start
//      of the bracket search (a handful of evaluations from an ordinary measurement);
//   2. walks the whole path of the plain search, bracket search and bisection, deciding
//      every point farther from the estimate than its rounding zone by comparison and
//      evaluating FY at the points inside the zone, which the plain search decides by the
//      rounding of FY itself;
//   3. certifies the decisions with two evaluations: FY at the highest point decided
//      below the root must be certain below it, and at the lowest point decided above it
//      certain above it. Every other decided point lies beyond one of the two.
// When a certification fails, the estimate is unusable or FY has no finite bound on the
// points of the path, the walk is repeated deciding only by certain points and evaluating
// every other one: with no certain point at all it is the plain search itself. Only
// certified decisions and evaluations ever fix the result, never the estimate.

#include <cmath>
#include <concepts>
#include <limits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "kinetics/objective/fy_bound.hpp"
#include "kinetics/objective/root_search.hpp"

namespace kin {

template <class M>
concept BoundedZeroFunction = requires(const typename M::Coef& c, double S, double t) {
  { M::rounding_bound(c, S, S, t) } -> std::convertible_to<double>;
  { M::slopes(c, S) } -> std::convertible_to<FySlopes>;
};

namespace detail {

// Halley steps of the root estimate, at most; a search that needs more is a plain one.
inline constexpr int FAST_LOCATE_STEPS = 40;
// The estimate is done when its error is below this fraction of the rounding zone.
inline constexpr double FAST_LOCATE_TOL = 0.125;
// The rounding zone: points within this many rounding widths of the estimate, plus
// twice the estimate's error, are evaluated.
inline constexpr double FAST_ZONE = 1.25;
// Added to the threshold T: a decided point has |FY| above it, so that the product FY1 FY2
// of the bracket search neither underflows nor vanishes when a decided sign takes the
// place of a value. A value below FAST_SMALL next to a decided one is evaluated instead.
inline constexpr double FAST_FLOOR = 1.0E-150;
inline constexpr double FAST_SMALL = 1.0E-100;

// FY with the evaluations counted and the values kept, so that no point is evaluated
// twice (a bisection below the spacing of doubles repeats its midpoints).
template <class M>
class ZeroFunction {
 public:
  static constexpr int SLOTS = 8;
  ZeroFunction(const typename M::Coef& c, double t, int& count) : c_(c), t_(t), count_(count) {}
  double operator()(double S) {
    for (int k = 0; k < n_; ++k)
      if (x_[k] == S) return f_[k];
    ++count_;
    const double f = M::FY(c_, S, t_);
    x_[slot_] = S;
    f_[slot_] = f;
    slot_ = (slot_ + 1) % SLOTS;
    if (n_ < SLOTS) ++n_;
    return f;
  }
  int kept() const { return n_; }
  double x(int k) const { return x_[k]; }
  double f(int k) const { return f_[k]; }

 private:
  const typename M::Coef& c_;
  double t_;
  int& count_;
  double x_[SLOTS] = {};
  double f_[SLOTS] = {};
  int n_ = 0, slot_ = 0;
};

// The root estimate: x, the size of its error, the slope of g = FY oriented to rise with S
// there; ok false when the steps did not settle.
struct Estimate {
  double x = 0, err = 0, slope = 0;
  bool ok = false;
};

// Halley steps on g from the start of the bracket search or the hint. A step that would fall below half
// of the point is taken on ln S instead (the logarithm dominates FY near S = 0), and one
// that leaves the interval known to hold the root bisects it. The steps stop early once the
// estimate lies clearly below S1_FLOOR or above the searched range: there only its side
// matters.
template <class M>
Estimate locate(const typename M::Coef& c, double t, double x, double top, ZeroFunction<M>& fy) {
  constexpr double o = M::INCREASING ? 1.0 : -1.0;
  double below = 0, above = INFINITY;  // g < 0 at below, g > 0 at above
  double tol = -1;
  Estimate e;
  for (int k = 0; k < FAST_LOCATE_STEPS; ++k) {
    const double g = o * fy(x);
    if (!std::isfinite(g)) return e;
    const FySlopes d = M::slopes(c, x);
    const double d1 = o * d.d1, d2 = o * d.d2, d3 = o * d.d3;
    if (!(d1 > 0 && d1 < INFINITY)) return e;
    e.slope = d1;
    if (g == 0) return {x, 0, d1, true};
    if (g < 0) {
      below = x;
    } else {
      above = x;
    }
    if (tol < 0) tol = FAST_LOCATE_TOL * (2 * M::rounding_bound(c, x, x, t) + FAST_FLOOR) / d1;
    const double h = -g / d1;  // the Newton step
    const double den = 1 + 0.5 * h * d2 / d1;
    const double step = den > 0.5 && den < 2 ? h / den : h;
    double xn = x + step;
    double err = std::fabs(d2 * d2 / (4 * d1 * d1) - d3 / (6 * d1)) * std::fabs(step * step * step);
    if (!(den > 0.5 && den < 2)) err = INFINITY;
    if (!(err <= tol)) {
      if (!(xn > 0.5 * x)) xn = x * std::exp(h / x);
      if (!(xn > below && xn < above))
        xn = above < INFINITY && below > 0.25 * above ? 0.5 * (below + above)
             : above < INFINITY                       ? std::sqrt(std::fmax(below, 1.0E-300) * above)
                                                      : 2 * below;
      for (int n = 0; n < 64 && !M::usable(c, xn); ++n) xn = 0.5 * (x + xn);
      err = INFINITY;
    }
    if (!std::isfinite(xn)) return e;
    if (err <= tol) return {xn, err, d1, true};
    // The slope at x would widen the rounding zone around xn over the whole range of S1's
    // halvings (or S2's doublings), each then evaluated: no point of the path lies there.
    if (xn < 0.25 * S1_FLOOR || xn > 4 * top) return {xn, 0, INFINITY, true};
    x = xn;
  }
  return e;
}

// The values on the plain search's path (the policy of bracket_and_bisect) with the points in
// [lo, hi] below zone_low decided below the root and those above zone_high decided above it;
// every other point is evaluated.
template <class M>
struct DecidingWalk {
  ZeroFunction<M>& fy;
  double lo, hi, zone_low, zone_high;
  double highest_below = -INFINITY, lowest_above = INFINITY;  // the extremes of the decided points
  double S2 = 0, FY2 = 0;
  bool FY2_known = false;
  double fynew_at = std::numeric_limits<double>::quiet_NaN();  // FYNEW is FY here
  // Last, where they have always been: moving them changes the machine code of the walk.
  bool FY1_known = false;  // FY1 is a value, not a decided sign
  // The bisection's midpoints are decided outside [decided_low, decided_high].
  double decided_low = -INFINITY, decided_high = INFINITY;

  // FY < 0 lies below the root for a rising FY, above it for a falling one.
  static constexpr double SIGN_BELOW = M::INCREASING ? -1.0 : 1.0;

  // A new walk deciding below zone_low and above zone_high.
  void restart(double below, double above) {
    zone_low = below;
    zone_high = above;
    highest_below = -INFINITY;
    lowest_above = INFINITY;
    FY2_known = false;
    fynew_at = std::numeric_limits<double>::quiet_NaN();
  }

  // FY at S, or only its sign as -1 or +1 when S is decided (known false).
  double at(double S, bool& known) {
    known = false;
    if (S >= lo && S <= hi) {
      if (S < zone_low) {
        highest_below = S > highest_below ? S : highest_below;
        return SIGN_BELOW;
      }
      if (S > zone_high) {
        lowest_above = S < lowest_above ? S : lowest_above;
        return -SIGN_BELOW;
      }
    }
    known = true;
    return fy(S);
  }

  void bracket(int, double, double) {}
  void ends(double S1, double S2_now, double& FY1, double& FY2_now) {
    S2 = S2_now;
    FY1 = at(S1, FY1_known);
    FY2 = at(S2, FY2_known);
    // A value near zero beside a decided sign: the product FY1 FY2 is taken from values.
    if (!FY1_known && FY2_known && std::fabs(FY2) < FAST_SMALL) {
      FY1 = fy(S1);
      FY1_known = true;
    }
    if (!FY2_known && FY1_known && std::fabs(FY1) < FAST_SMALL) {
      FY2 = fy(S2);
      FY2_known = true;
    }
    FY2_now = FY2;
  }
  void exit_at_S1(double S1) {
    if (!FY1_known) fynew_at = S1;
  }
  void exit_at_S2(double S2_now) { fynew_at = S2_now; }
  void result(const RootResult&) {}

  // The decided midpoints: every midpoint lies in the bracket (a capped one is S0, then an
  // end of it), so with the bracket in [lo, hi] the zone alone decides, without branches on
  // the side taken.
  bool bisect_ahead(double S1, double S2_now, double S0, double& SNEG, double& DS, int& step,
                    const RootSearchOptions& opt, RootResult& r) {
    const bool inside = std::fmin(S1, S2_now) >= lo && std::fmax(S1, S2_now) <= hi;
    decided_low = inside ? zone_low : -INFINITY;
    decided_high = inside ? zone_high : INFINITY;
#ifdef __SSE2__
    // The side each midpoint takes is a bit of the root, unpredictable to the processor: the
    // decided steps select by masks instead of branches, and each step's next midpoint is
    // formed for both sides while the comparison runs. Taken when no midpoint can be capped
    // at S0 and the bracket is narrow enough to end well within the bisection budget.
    if (std::fmax(S1, S2_now) <= S0 && std::fabs(DS) < 1.0E12) {
      const __m128d va = _mm_set_sd(decided_low), vb = _mm_set_sd(decided_high), half = _mm_set_sd(0.5);
      __m128d sneg = _mm_set_sd(SNEG);
      __m128d highest_below_sd = _mm_set_sd(highest_below), lowest_above_sd = _mm_set_sd(lowest_above);
      __m128d ds = _mm_set_sd(DS * 0.5);
      __m128d m = _mm_add_sd(sneg, ds);  // the midpoint of step `step`
      auto pick = [](__m128d mask, __m128d x, __m128d y) {
        return _mm_or_pd(_mm_and_pd(mask, x), _mm_andnot_pd(mask, y));
      };
      for (; step < opt.bisection_budget; ++step) {
        const __m128d below = _mm_cmplt_sd(m, va), above = _mm_cmpgt_sd(m, vb);
        if (!(_mm_movemask_pd(_mm_or_pd(below, above)) & 1)) break;  // in the zone
        const __m128d neg = M::INCREASING ? below : above;
        const __m128d dn = _mm_mul_sd(ds, half);
        const __m128d moved = _mm_add_sd(m, dn), stayed = _mm_add_sd(sneg, dn);
        // A decided S1 of the bracket search can lie inside the bracket, beyond the
        // midpoints: the extremes are kept, not the last decided points.
        highest_below_sd = pick(below, _mm_max_sd(m, highest_below_sd), highest_below_sd);
        lowest_above_sd = pick(above, _mm_min_sd(m, lowest_above_sd), lowest_above_sd);
        const double width = std::fabs(_mm_cvtsd_f64(ds));
        if (width < opt.tolerance) {
          highest_below = _mm_cvtsd_f64(highest_below_sd);
          lowest_above = _mm_cvtsd_f64(lowest_above_sd);
          r.SNEW = _mm_cvtsd_f64(m);
          r.FYNEW = (_mm_movemask_pd(neg) & 1) ? -1.0 : 1.0;
          r.CHCK = width;
          return true;
        }
        sneg = pick(neg, m, sneg);
        m = pick(neg, moved, stayed);
        ds = dn;
      }
      // The midpoint of step `step` lies in the zone: the walk's own steps go on from there.
      SNEG = _mm_cvtsd_f64(sneg);
      DS = 2 * _mm_cvtsd_f64(ds);
      highest_below = _mm_cvtsd_f64(highest_below_sd);
      lowest_above = _mm_cvtsd_f64(lowest_above_sd);
    }
#else
    (void)S0, (void)SNEG, (void)DS, (void)step, (void)opt, (void)r;
#endif
    return false;
  }

  // A midpoint outside the zone has the sign of its side, -1 or +1; one inside is evaluated.
  double midpoint(double SNEW) {
    const bool below = SNEW < decided_low, above = SNEW > decided_high;
    if (below | above) [[likely]] {
      highest_below = below && SNEW > highest_below ? SNEW : highest_below;
      lowest_above = above && SNEW < lowest_above ? SNEW : lowest_above;
      return (M::INCREASING ? below : above) ? -1.0 : 1.0;
    }
    return fy(SNEW);
  }

  RootResult run(double S1, double S0, const RootSearchOptions& opt) {
    return bracket_and_bisect<M>(*this, S1, S0, opt);
  }

};

}  // namespace detail

// The plain search's SNEW, outcome and carried FY2 (st.FY2), from fewer evaluations. FYNEW
// is FY at SNEW where the plain search's exits give a value, and where the bisection ends
// on a point decided by comparison only its sign, -1 or +1: it is shown only on trace
// lines, and traces take the plain search.
// `hint`, when positive and usable, is where the root estimate starts instead of the
// measurement: the root of a nearby parameter vector (the same observation in the previous
// call) is a few Halley steps closer. Like the estimate, it changes no result.
template <class M>
RootResult fast_search(const typename M::Coef& c, double t, double measured, double S0,
                       SolverState& st, const RootSearchOptions& opt = {}, double hint = 0.0) {
  if constexpr (!BoundedZeroFunction<M>) {
    return plain_search<M>(c, t, measured, S0, st, nullptr, opt);
  } else {
    RootResult r;
    if (c.frozen) {
      r.SNEW = S0;
      return r;
    }
    constexpr double o = M::INCREASING ? 1.0 : -1.0;
    int evaluations = 0;
    detail::ZeroFunction<M> fy(c, t, evaluations);
    const double start = search_start<M>(c, measured, S0);
    const bool hinted = std::isfinite(hint) && hint > 0 && M::usable(c, hint);
    const detail::Estimate e = detail::locate<M>(c, t, hinted ? hint : start, std::fmax(start, S0), fy);

    // The points the plain search can reach from this estimate: S1 halves from the start to
    // above half of the root, S2 doubles from twice the start to below twice the root, and
    // neither goes below S1_FLOOR or, but for the start, above S0.
    const double x = e.x;
    const double lo = start > x ? std::fmin(start, std::fmax(S1_FLOOR, 0.5 * x * (1 - 1.0E-6))) : start;
    const double hi = std::fmax(start, std::fmin(S0, 2 * std::fmax(start, x) * (1 + 1.0E-6)));
    // N bounds the rounding error of FY on [lo, hi]. A point with |g| > T = 2N + FAST_FLOOR
    // has the sign of the exact g, and every point of [lo, hi] beyond it has |FY| above
    // FAST_FLOOR with that sign.
    const double T = 2 * M::rounding_bound(c, lo, hi, t) + detail::FAST_FLOOR;
    const bool bounded = e.ok && T < INFINITY && lo > 0 && lo <= hi;

    // The highest certain point below the root and the lowest certain one above it.
    double certain_below = -INFINITY, certain_above = INFINITY;
    auto note = [&](double S, double f) {
      const double g = o * f;
      if (!(S >= lo && S <= hi)) return;
      if (g < -T && S > certain_below) certain_below = S;
      if (g > T && S < certain_above) certain_above = S;
    };
    detail::DecidingWalk<M> walk{fy, lo, hi, -INFINITY, INFINITY};
    bool certified = false;
    if (bounded) {
      for (int k = 0; k < fy.kept(); ++k) note(fy.x(k), fy.f(k));
      const double zone = detail::FAST_ZONE * T / e.slope + 2 * e.err;
      walk.zone_low = std::fmax(x - zone, certain_below);
      walk.zone_high = std::fmin(x + zone, certain_above);
      r = walk.run(start, S0, opt);
      // The two certifying evaluations are independent of each other.
      const bool check_below = walk.highest_below > certain_below, check_above = walk.lowest_above < certain_above;
      const double fl = check_below ? fy(walk.highest_below) : 0.0, fh = check_above ? fy(walk.lowest_above) : 0.0;
      certified = (!check_below || o * fl < -T) && (!check_above || o * fh > T);
      if (!certified) {
        if (check_below) note(walk.highest_below, fl);
        if (check_above) note(walk.lowest_above, fh);
      }
    }
    if (!certified) {
      walk.restart(bounded ? certain_below : -INFINITY, bounded ? certain_above : INFINITY);
      r = walk.run(start, S0, opt);
    }
    if (!walk.FY2_known) walk.FY2 = fy(walk.S2);
    st.FY2 = walk.FY2;
    if (!std::isnan(walk.fynew_at)) r.FYNEW = fy(walk.fynew_at);
    r.evaluations = evaluations;
    return r;
  }
}

}  // namespace kin
