#include "tools/fgen/fquantile.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kin::fgen {
namespace {

// Continued fraction for I_x(a, b), evaluated by the modified Lentz method.
// Converges quickly for x < (a + 1) / (a + b + 2).
double beta_continued_fraction(double x, double a, double b) {
  constexpr double tiny = 1e-300;
  constexpr double eps = 1e-16;
  const double qab = a + b;
  const double qap = a + 1.0;
  const double qam = a - 1.0;
  double c = 1.0;
  double d = 1.0 - qab * x / qap;
  if (std::fabs(d) < tiny) d = tiny;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m <= 10000; ++m) {
    const double m2 = 2.0 * m;
    // Even step.
    double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    h *= d * c;
    // Odd step.
    aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    const double del = d * c;
    h *= del;
    if (std::fabs(del - 1.0) < eps) return h;
  }
  throw std::runtime_error("incomplete beta: continued fraction did not converge");
}

// x^a (1-x)^b / (a B(a, b)) with 1 - x passed separately so that it keeps
// its own precision.
double beta_front(double x, double one_minus_x, double a, double b) {
  const double log_beta = std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b);
  return std::exp(a * std::log(x) + b * std::log(one_minus_x) - log_beta) / a;
}

// I_x(a, b) with both x and 1 - x supplied by the caller.
double incomplete_beta_split(double x, double one_minus_x, double a, double b) {
  if (x <= 0.0) return 0.0;
  if (one_minus_x <= 0.0) return 1.0;
  if (x < (a + 1.0) / (a + b + 2.0)) {
    return beta_front(x, one_minus_x, a, b) * beta_continued_fraction(x, a, b);
  }
  return 1.0 - beta_front(one_minus_x, x, b, a) * beta_continued_fraction(one_minus_x, b, a);
}

void check_df(int v1, int v2) {
  if (v1 < 1 || v2 < 1) throw std::invalid_argument("F distribution: degrees of freedom must be >= 1");
}

}  // namespace

double incomplete_beta(double x, double a, double b) {
  if (!(a > 0.0) || !(b > 0.0) || !(x >= 0.0) || !(x <= 1.0)) {
    throw std::invalid_argument("incomplete beta: need a, b > 0 and 0 <= x <= 1");
  }
  return incomplete_beta_split(x, 1.0 - x, a, b);
}

double f_cdf(double x, int v1, int v2) {
  check_df(v1, v2);
  if (!(x > 0.0)) return 0.0;
  if (std::isinf(x)) return 1.0;
  const double s = v1 * x + v2;
  return incomplete_beta_split(v1 * x / s, v2 / s, 0.5 * v1, 0.5 * v2);
}

double f_upper_tail(double x, int v1, int v2) {
  check_df(v1, v2);
  if (!(x > 0.0)) return 1.0;
  if (std::isinf(x)) return 0.0;
  const double s = v1 * x + v2;
  return incomplete_beta_split(v2 / s, v1 * x / s, 0.5 * v2, 0.5 * v1);
}

double f_quantile(double p, int v1, int v2) {
  check_df(v1, v2);
  if (!(p > 0.0) || !(p < 1.0)) throw std::invalid_argument("F quantile: need 0 < p < 1");
  // Work on whichever tail is the smaller probability; its value is known
  // to nearly full relative precision.
  const bool use_upper = p > 0.5;
  const double target = use_upper ? 1.0 - p : p;
  // Decreasing in x when use_upper, increasing otherwise; g(x) > 0 means
  // the root lies above x.
  auto above = [&](double x) {
    return use_upper ? f_upper_tail(x, v1, v2) > target : f_cdf(x, v1, v2) < target;
  };
  double lo = 0.0;
  double hi = 1.0;
  while (above(hi)) {
    lo = hi;
    hi *= 2.0;
    if (std::isinf(hi)) throw std::runtime_error("F quantile: no upper bracket");
  }
  if (lo == 0.0) {
    // Tighten the lower end geometrically so that bisection works in
    // relative terms for small quantiles as well.
    lo = 0.5;
    while (!above(lo) && lo > std::numeric_limits<double>::min()) {
      hi = lo;
      lo *= 0.5;
    }
  }
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (mid <= lo || mid >= hi) break;
    if (above(mid)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return 0.5 * (lo + hi);
}

double round3_half_up(double value) {
  if (value == 0.0 || !std::isfinite(value)) return value;
  const double mag = std::fabs(value);
  int e = static_cast<int>(std::floor(std::log10(mag)));
  // log10 can land on the wrong side of a power of ten.
  if (std::pow(10.0, e) > mag) --e;
  if (std::pow(10.0, e + 1) <= mag) ++e;
  const int shift = 2 - e;
  const double scaled = shift >= 0 ? mag * std::pow(10.0, shift) : mag / std::pow(10.0, -shift);
  double kept = std::floor(scaled);
  if (scaled - kept >= 0.5 - 1e-9) kept += 1.0;
  const double out = shift >= 0 ? kept / std::pow(10.0, shift) : kept * std::pow(10.0, -shift);
  return value < 0.0 ? -out : out;
}

int ftab_row_df(int row) {
  if (row < 1 || row > 32) throw std::out_of_range("F table: row must be 1..32");
  if (row <= 30) return row;
  return row == 31 ? 40 : 60;
}

double ftab_entry(int row, int col) {
  if (col < 1 || col > 10) throw std::out_of_range("F table: column must be 1..10");
  return round3_half_up(f_quantile(0.95, col, ftab_row_df(row)));
}

int ftab_decimals(double rounded) {
  // Three significant figures, but always at least one decimal so that the
  // literal reads as a floating value.
  const double mag = std::fabs(rounded);
  int decimals = 2;
  for (double bound = 10.0; mag >= bound && decimals > 1; bound *= 10.0) --decimals;
  for (double bound = 1.0; mag < bound && mag > 0.0 && decimals < 17; bound /= 10.0) ++decimals;
  return decimals;
}

}  // namespace kin::fgen
