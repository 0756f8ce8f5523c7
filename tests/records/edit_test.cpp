// Output editing of single values: Iw, Fw.d, Gw.d (with its exponent form) and Aw.
// Every expected field below is worked out by hand from the editing rules.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kinetics/records/edit.hpp"

namespace kin {
namespace {

struct RealCase {
  double value;
  int w, d;
  const char* expected;
};

std::string fixed(double v, int w, int d) {
  std::string s;
  edit_fixed(s, v, w, d);
  return s;
}

std::string general(double v, int w, int d) {
  std::string s;
  edit_general(s, v, w, d);
  return s;
}

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

TEST(Edit, IntegerRightJustifiedOrAsterisks) {
  struct Case {
    long long value;
    int w;
    const char* expected;
  } cases[] = {
      {3, 5, "    3"},     {-12, 5, "  -12"},        {0, 10, "         0"},
      {99, 2, "99"},       {-5, 2, "-5"},            {123, 2, "**"},
      {-10, 2, "**"},      {100, 3, "100"},          {2147483647, 10, "2147483647"},
      {-2147483647, 10, "**********"},
  };
  for (const auto& c : cases) {
    std::string s;
    edit_integer(s, c.value, c.w);
    EXPECT_EQ(s, c.expected) << "I" << c.w << " of " << c.value;
  }
}

TEST(Edit, Fixed) {
  const RealCase cases[] = {
      {0.5, 6, 2, "  0.50"},      // the zero before the point when the field has room
      {0.5, 3, 2, ".50"},         // and none when it has not
      {-0.5, 4, 2, "-.50"},
      {-0.5, 5, 2, "-0.50"},
      {1234.5, 6, 2, "******"},   // needs seven positions
      {12.3456, 8, 3, "  12.346"},
      {-3.14159265, 10, 5, "  -3.14159"},
      {0.0, 6, 2, "  0.00"},
      {-0.0, 6, 2, "  0.00"},     // negative zero is no negative value
      {-0.004, 6, 2, " -0.00"},   // a negative value keeps its sign when it rounds to zero
      {12.3, 5, 0, "  12."},      // d = 0 still writes the point
      {0.3, 4, 0, "  0."},
      {0.3, 1, 0, "."},
      {99.96, 5, 1, "100.0"},     // rounding carries into a new digit and still fits
      {99.96, 4, 1, "****"},
      {0.125, 5, 2, " 0.13"},     // exact halves go away from zero
      {-0.125, 5, 2, "-0.13"},
      {2.5, 3, 0, " 3."},
      {-2.5, 3, 0, "-3."},
      {0.5, 3, 0, " 1."},
      {0.375, 6, 2, "  0.38"},
      {NaN, 6, 2, "******"},
      {INF, 6, 2, "******"},
      {-INF, 8, 3, "********"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fixed(c.value, c.w, c.d), c.expected) << "F" << c.w << "." << c.d << " of " << c.value;
}

TEST(Edit, GeneralChoosesFixedOrExponentFromTheMagnitude) {
  const RealCase cases[] = {
      // G12.4: F8.(4-k) and four blanks for 0.1 <= N < 10^4, else E12.4.
      {12.5, 12, 4, "   12.50    "},
      {1.0, 12, 4, "   1.000    "},
      {0.5, 12, 4, "  0.5000    "},
      {0.1, 12, 4, "  0.1000    "},
      {0.09999, 12, 4, "  0.9999E-01"},
      {0.05, 12, 4, "  0.5000E-01"},
      {0.00123, 12, 4, "  0.1230E-02"},
      {123.456, 12, 4, "   123.5    "},
      {9999.0, 12, 4, "   9999.    "},
      {10000.0, 12, 4, "  0.1000E+05"},
      {99999.0, 12, 4, "  0.1000E+06"},
      {-12.5, 12, 4, "  -12.50    "},
      {-0.00123, 12, 4, " -0.1230E-02"},
      {2.0625, 12, 4, "   2.063    "},  // exact half in fixed form
      // Exact zero counts as below 0.1; negative zero carries no sign.
      {0.0, 12, 4, "  0.0000E+00"},
      {-0.0, 12, 4, "  0.0000E+00"},
      // Three-digit exponents take the place of the letter E.
      {1e99, 12, 4, "  0.1000+100"},
      {9.99999e98, 12, 4, "  0.1000+100"},
      {1e-100, 12, 4, "  0.1000E-99"},
      {1e-101, 12, 4, "  0.1000-100"},
      {5e-101, 12, 4, "  0.5000-100"},
      {-1e200, 12, 4, " -0.1000+201"},
      {NaN, 12, 4, "************"},
      {INF, 12, 4, "************"},
      // G10.3 and G8.3.
      {0.5, 10, 3, " 0.500    "},
      {1234.5, 10, 3, " 0.123E+04"},
      {-1234.5, 10, 3, "-0.123E+04"},
      {1.0, 8, 3, "1.00    "},
      {0.001, 8, 3, ".100E-02"},   // no room for the zero
      {-0.001, 8, 3, "********"},  // the exponent form does not fit
      {-0.5, 8, 3, "********"},    // F4.3 of -0.5 does not fit
      {0.03125, 12, 3, "   0.313E-01"},  // exact half in exponent form
      // Rounding that carries into a new digit keeps the form of the magnitude while the
      // field has room, and takes the form of the rounded value only instead of asterisks.
      {9.99996, 12, 4, "  10.000    "},
      {9999.7, 12, 4, "  10000.    "},
      {0.99996, 12, 4, "  1.0000    "},
      {99.97, 8, 3, "100.    "},
      {-99.97, 10, 3, "-100.0    "},
      {999.7, 8, 3, ".100E+04"},
      {0.9997, 8, 3, "1.00    "},
      // G15.6, the data-file field.
      {100.0, 15, 6, "    100.000    "},
      {0.3, 15, 6, "   0.300000    "},
      {12.3456, 15, 6, "    12.3456    "},
      {0.0, 15, 6, "   0.000000E+00"},
      {2.5e-5, 15, 6, "   0.250000E-04"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(general(c.value, c.w, c.d), c.expected) << "G" << c.w << "." << c.d << " of " << c.value;
}

TEST(Edit, CharacterPaddingAndTruncation) {
  struct Case {
    const char* value;
    int w;
    const char* expected;
  } cases[] = {
      {"HN", 1, "H"},          // the first w characters when L >= w
      {"SECs ", 5, "SECs "},   // a padded five-character variable
      {"AB", 5, "   AB"},      // right-justified when L < w
      {"", 1, " "},
      {"whole", 0, "whole"},   // A without a width writes the whole value
  };
  for (const auto& c : cases) {
    std::string s;
    edit_character(s, c.value, c.w);
    EXPECT_EQ(s, c.expected) << "A" << c.w << " of '" << c.value << "'";
  }
}

}  // namespace
}  // namespace kin
