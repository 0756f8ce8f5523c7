#pragma once
// The root search of the integrated rate equations: a bracket search from the measured
// concentration, halving S1 and doubling S2 (never above S0), then bisection to an
// absolute 1.0E-12. A model M supplies:
//   static constexpr int NP;                     parameters reflected and used
//   static constexpr bool INCREASING;            FY grows with S (SOLKAR) or falls (the others)
//   static constexpr const char* TRACE_BRACKET;  record format of the trace's bracket line
//   static constexpr bool TRACE_FY2;             the bracket line carries FY2 as a fifth item
//   struct Coef { bool frozen; ... };            per-call coefficients
//   static Coef prepare(const Vector& X, double S0, double C2);
//   static double FY(const Coef&, double S, double t);
//   static bool usable(const Coef&, double S);  FY is defined at S

#include <cmath>

#include "kinetics/objective/constants.hpp"
#include "kinetics/objective/root_search_options.hpp"
#include "kinetics/objective/state.hpp"

namespace kin {

// What the search of one observation gives.
struct RootResult {
  double SNEW = 0.0;   // the model concentration
  double FYNEW = 0.0;  // FY at SNEW (shown on the trace's result line)
  double CHCK = 0.0;   // width of the interval known to hold the root (0: exact)
  bool converged = true;
  int evaluations = 0;  // zero-function evaluations made
};

// Receives the trace lines of the search when debug output is on.
class RootTrace {
 public:
  virtual ~RootTrace() = default;
  virtual void observation(int /*I*/) {}  // the 1-based observation searched next
  virtual void bracket_line(int ITER, double S1, double S2, double FY2) = 0;
  virtual void result_line(double FYNEW, double SNEW, double CHCK) = 0;
};

// The bisection's set-up: SNEG is the end of the bracket where FY is negative, DS the
// signed distance to the other end.
struct BisectionStart {
  double SNEG;
  double DS;
};
inline BisectionStart bisection_start(double S1, double S2, double FY1) {
  if (FY1 < 0) return {S1, S2 - S1};
  return {S2, S1 - S2};
}

// The starting value of the bracket search: the measurement, or S0 when FY is not
// defined there (a measurement <= 0, or at or beyond the point where biomass runs out).
template <class M>
double search_start(const typename M::Coef& c, double measured, double S0) {
  if (std::isfinite(measured) && measured > 0 && M::usable(c, measured)) return measured;
  return S0;
}

// The bracket search from S1 and the bisection of the bracket it finds, with the values of
// FY at the points of its path given by the policy P. The plain search evaluates FY at every
// point; the fast one decides most of them by comparison, and so the path is the same. P has
//   void bracket(int ITER, double S1, double S2)       a bracket step begins (S2 not yet capped)
//   void ends(double S1, double S2, double& FY1, double& FY2)  the values at the bracket's ends
//   void exit_at_S1(double S1), exit_at_S2(double S2)  the result's FYNEW is the value there
//   bool bisect_ahead(double S1, double S2, double S0, double& SNEG, double& DS, int& step,
//                     const RootSearchOptions&, RootResult& r)  steps the policy takes itself;
//                                                    true when they found the result r
//   double midpoint(double SNEW)                       the value at a midpoint of the bisection
//   void result(const RootResult&)                     the search found its result
template <class M, class P>
RootResult bracket_and_bisect(P& p, double S1, double S0, const RootSearchOptions& opt) {
  RootResult r;
  auto accept = [&](double snew, double fynew, double chck) {
    r.SNEW = snew;
    r.FYNEW = fynew;
    r.CHCK = chck;
    p.result(r);
    return r;
  };
  // S1 lies above the root when FY1 has the sign that FY takes at S0 for t > 0.
  auto above_root = [](double f) { return M::INCREASING ? f > 0 : f < 0; };
  double S2 = 2 * S1;
  double FY1 = 0, FY2 = 0;
  int ITER = 0;
  while (true) {
    ++ITER;
    p.bracket(ITER, S1, S2);
    if (S2 > S0) S2 = S0;
    p.ends(S1, S2, FY1, FY2);
    // A measurement above S0 that solves FY (t < 0, or FY rounded to 0) is a root outside
    // the range: S0, where S2 stands capped, is the nearest concentration of the range.
    if (FY1 == 0) {
      if (!(S1 > S0)) return accept(S1, 0.0, 0.0);
      p.exit_at_S2(S2);
      return accept(S0, FY2, 0.0);
    }
    if (FY2 == 0) return accept(S2, 0.0, 0.0);  // the root is S2 itself (S0 at t = 0)
    if (FY1 * FY2 < 0) break;
    if (above_root(FY1)) {
      // No sign change above 1.0E-35: the substrate is used up before time t.
      const double half = S1 / 2;
      if (half < S1_FLOOR) {
        p.exit_at_S1(S1);
        return accept(0.0, FY1, half);
      }
      S1 = half;
    } else {
      // The root lies above S0 (t < 0) or FY is undefined here: S0 is the nearest value
      // of the searched range.
      if (S2 >= S0) {
        p.exit_at_S2(S2);
        return accept(S0, FY2, 0.0);
      }
      S2 = S2 * 2;
    }
  }
  // The bisection keeps the root between SNEG and SNEG + DS.
  auto [SNEG, DS] = bisection_start(S1, S2, FY1);
  double SNEW = SNEG, FYNEW = 0;
  int step = 0;
  if (p.bisect_ahead(S1, S2, S0, SNEG, DS, step, opt, r)) return accept(r.SNEW, r.FYNEW, r.CHCK);
  for (; step < opt.bisection_budget; ++step) {
    DS = DS * 0.5;
    SNEW = SNEG + DS;
    if (SNEW > S0) SNEW = S0;
    FYNEW = p.midpoint(SNEW);
    SNEG = FYNEW < 0 ? SNEW : SNEG;
    if (FYNEW == 0 || std::fabs(DS) < opt.tolerance) return accept(SNEW, FYNEW, std::fabs(DS));
  }
  r.SNEW = SNEW;
  r.FYNEW = FYNEW;
  r.converged = false;
  return r;
}

namespace detail {

// The plain search's values: FY at every point, the carried FY2 kept, the trace written.
template <class M>
struct EveryPoint {
  const typename M::Coef& c;
  double t;
  SolverState& st;
  RootTrace* trace;
  int evaluations = 0;

  double fy(double s) {
    ++evaluations;
    return M::FY(c, s, t);
  }
  void bracket(int ITER, double S1, double S2) {
    if (trace) trace->bracket_line(ITER, S1, S2, st.FY2);
  }
  void ends(double S1, double S2, double& FY1, double& FY2) {
    FY1 = fy(S1);
    FY2 = st.FY2 = fy(S2);
  }
  void exit_at_S1(double) {}
  void exit_at_S2(double) {}
  bool bisect_ahead(double, double, double, double&, double&, int&, const RootSearchOptions&, RootResult&) {
    return false;
  }
  double midpoint(double SNEW) { return fy(SNEW); }
  void result(const RootResult& r) {
    if (trace) trace->result_line(r.FYNEW, r.SNEW, r.CHCK);
  }
};

}  // namespace detail

// The bracket search and bisection, evaluating FY at every point of its path: the search
// the fast one must equal bit for bit, and the one that writes the trace lines.
template <class M>
RootResult plain_search(const typename M::Coef& c, double t, double measured, double S0,
                        SolverState& st, RootTrace* trace, const RootSearchOptions& opt = {}) {
  const double S1 = search_start<M>(c, measured, S0);
  if (c.frozen) {
    // No substrate can be consumed at these values (no biomass, no substrate, an
    // infinite inhibition term): the concentration stays at S0.
    if (trace) trace->bracket_line(1, S1, 2 * S1, st.FY2);
    RootResult r;
    r.SNEW = S0;
    if (trace) trace->result_line(r.FYNEW, r.SNEW, r.CHCK);
    return r;
  }
  detail::EveryPoint<M> p{c, t, st, trace};
  RootResult r = bracket_and_bisect<M>(p, S1, S0, opt);
  r.evaluations = p.evaluations;
  return r;
}

}  // namespace kin
