#pragma once
// ERROR, the objective: the residual sum of squares of the model concentrations, plain
// or with bisquare weights from this call's residuals. Negative parameters are reflected
// in the caller's vector; RES, U and W are cleared beyond NOBS, CALC is not.

#include <cmath>

#include "kinetics/objective/fast_search.hpp"
#include "kinetics/objective/root_search.hpp"
#include "kinetics/objective/state.hpp"

namespace kin {

// What one evaluation of the objective found out. A root search that does not converge
// leaves the value undefined: the evaluation stops at that observation.
struct ObjectiveStatus {
  int unconverged_observation = 0;  // 1-based; 0 when every root search converged
  bool ok() const { return unconverged_observation == 0; }
};

struct Evaluation {
  double value = 0.0;
  ObjectiveStatus status;
};

// The weighting and the sum over the residuals, shared by every model.
double weighted_sum(const FitData& data, FitWork& work, int nobs, double sumabs);

// With a trace, every root search is the plain one and shows its lines on it.
template <class M>
Evaluation objective(Vector& X, const FitData& data, FitWork& work, RootTrace* trace) {
  for (int J = 0; J < M::NP; ++J)
    if (X[J] < 0) X[J] = -X[J];
  work.RES.fill(0.0);
  work.U.fill(0.0);
  work.W.fill(0.0);
  const int nobs = data.NOBS < MAXOBS ? data.NOBS : MAXOBS;
  const typename M::Coef c = M::prepare(X, data.S0, data.C2);
  double sumabs = 0.0;
  long evaluations = 0;
  for (int I = 0; I < nobs; ++I) {
    const double t = data.DATA[I][0];
    const double measured = data.DATA[I][1];
    RootResult r;
    if (trace) {
      trace->observation(I + 1);
      r = plain_search<M>(c, t, measured, data.S0, work.solver, trace, data.root);
    } else if (data.fast_search) {
      r = fast_search<M>(c, t, measured, data.S0, work.solver, data.root, work.CALC[I]);
    } else {
      r = plain_search<M>(c, t, measured, data.S0, work.solver, nullptr, data.root);
    }
    evaluations += r.evaluations;
    if (!r.converged) return {0.0, {I + 1}};
    work.CALC[I] = r.SNEW;
    work.RES[I] = measured - r.SNEW;
    sumabs += std::fabs(work.RES[I]);
  }
  search_counters().searches += nobs;
  search_counters().evaluations += evaluations;
  const double value = weighted_sum(data, work, nobs, sumabs);
  ++work.NCOUNT;
  return {value, {}};
}

// A model bound for the run: its parameter count, its objective and the record format of
// its root-search trace (the bracket line, with FY2 as a fifth item when trace_fy2).
struct ModelOps {
  int NP;
  Evaluation (*error)(Vector& X, const FitData& data, FitWork& work, RootTrace* trace);
  const char* trace_format;
  bool trace_fy2;
};

template <class M>
constexpr ModelOps model_ops() {
  return ModelOps{M::NP, &objective<M>, M::TRACE_BRACKET, M::TRACE_FY2};
}

}  // namespace kin
