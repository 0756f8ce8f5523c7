// Inputs that the fuzz targets found faults with, kept as regular tests.

#include <gtest/gtest.h>

#include <string>

#include "kinetics/records/edit.hpp"

namespace kin {
namespace {

std::string general(double value, int w, int d) {
  std::string out;
  edit_general(out, value, w, d);
  return out;
}

// G editing chose its form and its decimals from the unrounded magnitude alone, so a value
// that rounds up into a new digit filled the field with asterisks when the F field had no
// room for the carry (99.97 in G8.3, the F statistic's field).
TEST(FuzzFindings, GeneralEditingOfValuesThatRoundIntoANewDigit) {
  struct Case {
    double value;
    int w, d;
    const char* expected;
  };
  const Case cases[] = {
      {99.97, 8, 3, "100.    "},        // rounds to 100: three digits before the point, F4.0
      {19.996, 8, 3, "20.0    "},        // rounds to 20.0, which F4.1 holds
      {999.97, 8, 3, ".100E+04"},        // rounds to 1000 = 10^d: exponent form
      {-9999.7, 10, 4, "-.1000E+05"},    // -10000. does not fit F6.0
      {99.96, 12, 4, "   99.96    "},    // no carry: unchanged
  };
  for (const Case& c : cases) EXPECT_EQ(general(c.value, c.w, c.d), c.expected) << "G" << c.w << "." << c.d << " of " << c.value;
}

}  // namespace
}  // namespace kin
