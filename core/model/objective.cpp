#include "core/model/objective.hpp"

namespace kin {

double weighted_sum(FitState& fs, int nobs, double sumabs) {
  double value = 0.0;
  if (fs.weighted && nobs > 0) {
    const double BSCALE = 6 * sumabs / nobs;
    for (int I = 0; I < nobs; ++I) {
      if (BSCALE == 0) {
        // Every residual is zero: each observation fits exactly and keeps full weight.
        fs.U[I] = 0.0;
        fs.W[I] = 1.0;
      } else {
        fs.U[I] = fs.RES[I] / BSCALE;
        const double v = 1 - fs.U[I] * fs.U[I];
        fs.W[I] = v * v;
        if (std::fabs(fs.U[I]) > 1) fs.W[I] = 0;
      }
      value += fs.W[I] * (fs.RES[I] * fs.RES[I]);
    }
  } else {
    for (int I = 0; I < nobs; ++I) value += fs.RES[I] * fs.RES[I];
  }
  return value;
}

}  // namespace kin
