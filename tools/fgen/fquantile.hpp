#pragma once

// Upper percentage points of the F distribution, computed from first
// principles so that the constant table in include/kinetics/stats/ftab_data.hpp can be
// regenerated and checked.

namespace kin::fgen {

// Regularised incomplete beta function I_x(a, b) for a, b > 0, 0 <= x <= 1.
double incomplete_beta(double x, double a, double b);

// Lower-tail probability P(F <= x) for F with v1 numerator and v2
// denominator degrees of freedom.
double f_cdf(double x, int v1, int v2);

// Upper-tail probability P(F > x); more accurate than 1 - f_cdf near 1.
double f_upper_tail(double x, int v1, int v2);

// The x with f_cdf(x, v1, v2) == p, for 0 < p < 1, found by bracketing and
// bisection to full double precision.
double f_quantile(double p, int v1, int v2);

// Rounds to three significant figures, halves going away from zero. A value
// within 1e-9 of a half step (in units of the last kept digit) counts as the
// half step, so 199.5 and 2.345 (not exact in binary) both round up.
double round3_half_up(double value);

// Denominator degrees of freedom of a table row: rows 1..30 are df 1..30,
// row 31 is df 40 and row 32 is df 60.
int ftab_row_df(int row);

// F(0.95; col, ftab_row_df(row)) rounded by round3_half_up; row 1..32,
// col 1..10.
double ftab_entry(int row, int col);

// Number of decimals the table writes for a three-figure value: 161.0,
// 18.5, 10.1, 9.55.
int ftab_decimals(double rounded);

}  // namespace kin::fgen
