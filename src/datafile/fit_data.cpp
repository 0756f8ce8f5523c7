/*
 * Turns a data set into the input of a fit: the unit letter picks the factor that scales the times
 * in column 0, and the weight letter becomes a flag.
 */
#include "kinetics/datafile/fit_data.hpp"

#include <cctype>

namespace kin {

double time_factor(char TUNIT, double current) {
  switch (TUNIT) {
    case 'S': case 's': return TFAC_SEC;
    case 'M': case 'm': return TFAC_MIN;
    case 'H': case 'h': return TFAC_HOUR;
    case 'D': case 'd': return TFAC_DAY;
    // An unknown letter keeps the factor the caller already had.
    default: return current;
  }
}

bool asks_bisquare(const DataFileLayout& layout, char WEIGHT) {
  const char yes = layout.weight_letter_is_b ? 'B' : 'Y';
  return std::toupper(static_cast<unsigned char>(WEIGHT)) == yes;
}

FitData fit_data(const DataFileLayout& layout, const DataSet& data) {
  return fit_data(layout, data, time_factor(data.TUNIT));
}

FitData fit_data(const DataFileLayout& layout, const DataSet& data, double TFAC) {
  FitData fs;
  fs.S0 = data.S0;
  fs.C2 = data.C2;
  fs.NOBS = data.NOBS;
  fs.NVAR = data.NVAR;
  fs.DATA = data.DATA;
  fs.weighted = asks_bisquare(layout, data.WEIGHT);
  // The scaling stops at MAXOBS rows even when NOBS is larger.
  const int nobs = data.NOBS < MAXOBS ? data.NOBS : MAXOBS;
  for (int i = 0; i < nobs; ++i) fs.DATA[i][0] *= TFAC;
  return fs;
}

}  // namespace kin
