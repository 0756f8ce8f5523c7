#pragma once
// Small CSV curves for the command's tests.

#include <string>

namespace kin::test {

// Six rows of a first-order-looking enzyme curve, S0 from the first row, times in hours.
inline const std::string kSmallCurve =
    "# time-unit = h\n"
    "time,conc\n"
    "0,100\n1,90.5\n2,81.9\n3,74.1\n4,67.0\n5,60.7\n";

}  // namespace kin::test
