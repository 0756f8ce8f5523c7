/*
 * Looks up the F statistic by NOBS - NP and NP in a table with one-based indices, interpolating
 * linearly between rows where needed. Rows 1 to 30 stand for their own difference, 31 for 40, and
 * 32 for 60 and above.
 */
#include "kinetics/stats/festim.hpp"

#include "kinetics/records/units.hpp"
#include "kinetics/stats/ftab_data.hpp"

namespace kin {

double ftab(int row, int col) { return static_cast<double>(FTAB[row - 1][col - 1]); }

double FESTIM(int NOBS, int NP, int IDEBUG, FestimState& st, OutUnit& screen) {
  const int D = NOBS - NP;
  const int col = NP < 1 ? 1 : (NP > 10 ? 10 : NP);
  double F = 0.0;
  if (D < 1) {
    F = 0.0;
  } else if (D < 60) {
    if (D < 40) {
      if (D <= 30) {
        F = ftab(D, col);
      } else {
        const int K = D - 30;
        st.FRAC1 = K / 10.0;
        st.FRAC2 = 1.0 - st.FRAC1;
        // With D = 35, K is 5 and both fractions are 0.5, so F lies midway between the rows for 30
        // and 40.
        F = ftab(31, col) * st.FRAC1 + ftab(30, col) * st.FRAC2;
      }
    } else {
      const int K = D - 40;
      st.FRAC1 = K / 20.0;
      st.FRAC2 = 1 - st.FRAC1;
      F = ftab(32, col) * st.FRAC1 + ftab(31, col) * st.FRAC2;
      if (D == 40) F = ftab(31, col);
    }
  } else {
    F = ftab(32, col);  // D = 60, and beyond the table
  }
  if (IDEBUG == 1)
    write(screen,
          "(1X,'THE F STATISTIC FOR NP=',I3,' AND NOBS=',I3,' (NOBS-NP=',I3,') IS: ',G8.3,2/,1X,"
          "'INTERPOLATION INFO:',/,1X,'FRAC1= ',G10.4,/,1X,'FRAC2= ',G10.4)",
          {NP, NOBS, NOBS - NP, F, st.FRAC1, st.FRAC2});
  return F;
}

}  // namespace kin
