#include "core/model/objective.hpp"

#include "core/console/pause.hpp"
#include "core/records/failure.hpp"
#include "core/records/units.hpp"

namespace kin {

void ScreenRootTrace::line_a(int ITER, double S1, double S2, double FY2) {
  if (with_fy2_)
    write(screen_, format_a_, {I_, ITER, S1, S2, FY2});
  else
    write(screen_, format_a_, {I_, ITER, S1, S2});
}

void ScreenRootTrace::line_b(double FYNEW, double SNEW, double CHCK) {
  write(screen_, "(1X,'ZERO= ',G12.4,' NEW S= ',G12.4,' CHCK = ',G12.4)", {FYNEW, SNEW, CHCK});
}

void stop_non_convergence(Console& con) {
  pause(con, "(' NON CONVERGENCE --> STOP!')");
  stop_run(EXIT_NO_REPORT);
}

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
