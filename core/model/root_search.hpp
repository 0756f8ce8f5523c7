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

#include "core/model/constants.hpp"
#include "core/model/root_search_options.hpp"
#include "core/model/state.hpp"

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

// The bracket search and bisection, evaluating FY at every point of its path: the search
// the fast one must equal bit for bit, and the one that writes the trace lines.
template <class M>
RootResult plain_search(const typename M::Coef& c, double t, double measured, double S0,
                        SolverState& st, RootTrace* trace, const RootSearchOptions& opt = {}) {
  RootResult r;
  auto fy = [&](double s) {
    ++r.evaluations;
    return M::FY(c, s, t);
  };
  // S1 lies above the root when FY1 has the sign that FY takes at S0 for t > 0.
  auto above_root = [](double f) { return M::INCREASING ? f > 0 : f < 0; };
  auto accept = [&](double snew, double fynew, double chck) {
    r.SNEW = snew;
    r.FYNEW = fynew;
    r.CHCK = chck;
    if (trace) trace->result_line(fynew, snew, chck);
    return r;
  };

  double S1 = search_start<M>(c, measured, S0);
  double S2 = 2 * S1;
  double FY1 = 0;
  int ITER = 0;
  if (c.frozen) {
    // No substrate can be consumed at these values (no biomass, no substrate, an
    // infinite inhibition term): the concentration stays at S0.
    if (trace) trace->bracket_line(1, S1, S2, st.FY2);
    return accept(S0, 0.0, 0.0);
  }
  while (true) {
    ++ITER;
    if (trace) trace->bracket_line(ITER, S1, S2, st.FY2);
    if (S2 > S0) S2 = S0;
    FY1 = fy(S1);
    st.FY2 = fy(S2);
    // A measurement above S0 that solves FY (t < 0, or FY rounded to 0) is a root outside
    // the range: S0, where S2 stands capped, is the nearest concentration of the range.
    if (FY1 == 0) return S1 > S0 ? accept(S0, st.FY2, 0.0) : accept(S1, 0.0, 0.0);
    if (st.FY2 == 0) return accept(S2, 0.0, 0.0);  // the root is S2 itself (S0 at t = 0)
    if (FY1 * st.FY2 < 0) break;
    if (above_root(FY1)) {
      S1 = S1 / 2;
      // No sign change above 1.0E-35: the substrate is used up before time t.
      if (S1 < S1_FLOOR) return accept(0.0, FY1, S1);
    } else {
      // The root lies above S0 (t < 0) or FY is undefined here: S0 is the nearest value
      // of the searched range.
      if (S2 >= S0) return accept(S0, st.FY2, 0.0);
      S2 = S2 * 2;
    }
  }
  // The bisection keeps the root between SNEG and SNEG + DS.
  auto [SNEG, DS] = bisection_start(S1, S2, FY1);
  double SNEW = SNEG, FYNEW = 0;
  for (int step = 0; step < opt.bisection_budget; ++step) {
    DS = DS * 0.5;
    SNEW = SNEG + DS;
    if (SNEW > S0) SNEW = S0;
    FYNEW = fy(SNEW);
    if (FYNEW < 0) SNEG = SNEW;
    if (FYNEW == 0 || std::fabs(DS) < opt.tolerance) return accept(SNEW, FYNEW, std::fabs(DS));
  }
  r.SNEW = SNEW;
  r.FYNEW = FYNEW;
  r.converged = false;
  return r;
}

}  // namespace kin
