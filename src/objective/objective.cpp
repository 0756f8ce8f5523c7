/*
 * Sums the squared residuals, and in the weighted case first gives each a bisquare weight, left in
 * work.
 */
#include "kinetics/objective/objective.hpp"

namespace kin {

double weighted_sum(const FitData& data, FitWork& work, int nobs, double sumabs) {
  double value = 0.0;
  if (data.weighted && nobs > 0) {
    // With sumabs 8 over 4 observations the scale is 12; a residual of 6 then has U 0.5 and weight
    // 0.5625.
    const double BSCALE = 6 * sumabs / nobs;
    for (int I = 0; I < nobs; ++I) {
      if (BSCALE == 0) {
        // Every residual is zero: each observation fits exactly and keeps full weight.
        work.U[I] = 0.0;
        work.W[I] = 1.0;
      } else {
        work.U[I] = work.RES[I] / BSCALE;
        const double v = 1 - work.U[I] * work.U[I];
        work.W[I] = v * v;
        if (std::fabs(work.U[I]) > 1) work.W[I] = 0;
      }
      value += work.W[I] * (work.RES[I] * work.RES[I]);
    }
  } else {
    for (int I = 0; I < nobs; ++I) value += work.RES[I] * work.RES[I];
  }
  return value;
}

}  // namespace kin
