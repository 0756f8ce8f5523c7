#pragma once
// The numeric constants of the algorithms are single-precision decimal constants
// widened to double where they are used: 1.9985 enters the arithmetic as
// 1.9984999895095825. Every such constant is written here, once.

namespace kin {

constexpr double single(float value) { return static_cast<double>(value); }

// Table capacities.
inline constexpr int MAXPAR = 10;
inline constexpr int MAXOBS = 100;
inline constexpr int MAXVAR = 10;
// The fewest variables of an observation: the time and one concentration.
inline constexpr int MINVAR = 2;

// Run sequence and simplex search.
inline constexpr int MAXCNT = 500;
inline constexpr double TOL = single(1.0E-4f);
inline constexpr double STEP_FACTOR = single(1.1f);
inline constexpr double ZERO_THRESHOLD = single(1.0E-12f);
inline constexpr double ZERO_STEP = single(1.0E-4f);
inline constexpr double REFLECT_C = single(1.9985f);
inline constexpr double REFLECT_H = single(0.9985f);
inline constexpr double EXPAND_R = single(1.95f);
inline constexpr double EXPAND_C = single(0.95f);
inline constexpr double CONTRACT_C = single(0.5015f);
inline constexpr double CONTRACT_H = single(0.4985f);
inline constexpr double ABS_FLOOR = single(1.0E-6f);

// Root search.
inline constexpr double S1_FLOOR = single(1.0E-35f);
inline constexpr double DS_TOL = single(1.0E-12f);
inline constexpr int MAX_BISECT = 100;

// Confidence intervals.
inline constexpr double COARSE_STEP = single(0.1f);
inline constexpr double FINE_STEP = single(0.01f);
inline constexpr double STALL_PCT = single(1.0E-6f);

// Model curve table.
inline constexpr double CURVE_FLOOR = single(1.0E-10f);

// Time factors of the unit letters S, M, H, D.
inline constexpr double TFAC_SEC = single(1.0f / 3600.0f);
inline constexpr double TFAC_MIN = single(1.0f / 60.0f);
inline constexpr double TFAC_HOUR = 1.0;
inline constexpr double TFAC_DAY = 24.0;

}  // namespace kin
