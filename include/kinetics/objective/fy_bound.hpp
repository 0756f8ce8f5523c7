#pragma once
// Bounds on the rounding error of a computed zero function, and its derivatives in S, for
// the fast root search.
// A model's rounding_bound(c, SA, SB, t) bounds |FY as computed - FY in exact arithmetic with
// the same coefficients| at every S in [SA, SB], or is infinite where FY is not monotonic in S with those
// coefficients (a negative coefficient); the fast search then evaluates every midpoint.

#include <bit>
#include <cmath>
#include <cstdint>

namespace kin {

// The first three derivatives of FY in S at one concentration (the time term is constant
// in S). They steer the root search only; no result depends on their rounding.
struct FySlopes {
  double d1 = 0, d2 = 0, d3 = 0;
};

// Unit roundoff of double precision times a safety factor of 4 over the counted
// roundings (every operation of FY, the error of the logarithm and of its argument).
inline constexpr double FY_ROUNDING = 4 * 0x1p-53;

// An upper bound on |ln q| for q > 0 from the binary exponent alone: with q = m 2^e and
// 1 <= m < 2, ln q lies between e ln 2 and (e + 1) ln 2. Infinite for q <= 0, inf or NaN.
inline double abs_log_bound(double q) {
  if (!(q > 0) || !(q < INFINITY)) return INFINITY;
  const auto bits = std::bit_cast<std::uint64_t>(q);
  const int field = static_cast<int>(bits >> 52) & 0x7ff;
  const int e = field == 0 ? -1075 : field - 1023;
  return (std::abs(e) + 1) * 0.6931471805599453;
}

}  // namespace kin
