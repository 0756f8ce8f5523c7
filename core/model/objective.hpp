#pragma once
// ERROR, the objective: the residual sum of squares of the model concentrations, plain
// or with bisquare weights from this call's residuals. Negative parameters are reflected
// in the caller's vector; RES, U and W are cleared beyond NOBS, CALC is not.

#include <cmath>

#include "core/model/fast_search.hpp"
#include "core/model/root_search.hpp"
#include "core/model/state.hpp"

namespace kin {

// Shows trace lines A and B of the root search on the screen.
class ScreenRootTrace : public RootTrace {
 public:
  ScreenRootTrace(OutUnit& screen, const char* format_a, bool with_fy2)
      : screen_(screen), format_a_(format_a), with_fy2_(with_fy2) {}
  void set_observation(int I) { I_ = I; }
  void line_a(int ITER, double S1, double S2, double FY2) override;
  void line_b(double FYNEW, double SNEW, double CHCK) override;

 private:
  OutUnit& screen_;
  const char* format_a_;
  bool with_fy2_;
  int I_ = 0;
};

// The non-convergence stop: the message as a pause, then the end of the run (status 1).
[[noreturn]] void stop_non_convergence(Console& con);

// The weighting and the sum of step 5, shared by every model.
double weighted_sum(FitState& fs, int nobs, double sumabs);

template <class M>
double objective(Vector& X, FitState& fs, Console& con) {
  for (int J = 0; J < M::NP; ++J)
    if (X[J] < 0) X[J] = -X[J];
  fs.RES.fill(0.0);
  fs.U.fill(0.0);
  fs.W.fill(0.0);
  const int nobs = fs.NOBS < MAXOBS ? fs.NOBS : MAXOBS;
  const typename M::Coef c = M::prepare(X, fs.S0, fs.C2);
  const bool tracing = fs.IDEBUG == 1;
  ScreenRootTrace trace(con.screen, M::TRACE_A, M::TRACE_FY2);
  double sumabs = 0.0;
  long evaluations = 0;
  for (int I = 0; I < nobs; ++I) {
    const double t = fs.DATA[I][0];
    const double measured = fs.DATA[I][1];
    RootResult r;
    if (tracing) {
      trace.set_observation(I + 1);
      r = plain_search<M>(c, t, measured, fs.S0, fs.solver, &trace);
    } else if (fs.fast_search) {
      r = fast_search<M>(c, t, measured, fs.S0, fs.solver);
    } else {
      r = plain_search<M>(c, t, measured, fs.S0, fs.solver, nullptr);
    }
    evaluations += r.evaluations;
    if (!r.converged) stop_non_convergence(con);
    fs.CALC[I] = r.SNEW;
    fs.RES[I] = measured - r.SNEW;
    sumabs += std::fabs(fs.RES[I]);
  }
  search_counters().searches += nobs;
  search_counters().evaluations += evaluations;
  double value = weighted_sum(fs, nobs, sumabs);
  ++fs.NCOUNT;
  return value;
}

// A model bound for the run: its parameter count and its objective.
struct ModelOps {
  int NP;
  double (*error)(Vector& X, FitState& fs, Console& con);
};

template <class M>
constexpr ModelOps model_ops() {
  return ModelOps{M::NP, &objective<M>};
}

}  // namespace kin
