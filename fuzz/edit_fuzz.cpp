// Output editing of arbitrary doubles and integers through every descriptor the programs
// use. Each field has exactly its width; a real that is written (not asterisks) reads back
// within the precision of its field, and asterisks appear only for a value that cannot fit.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kinetics/records/edit.hpp"
#include "kinetics/records/input.hpp"

namespace {

struct Real {
  char kind;  // 'F' or 'G'
  int w, d;
};
constexpr Real REALS[] = {{'F', 6, 2},  {'F', 8, 3},  {'F', 10, 5}, {'G', 8, 3},  {'G', 10, 3},
                          {'G', 10, 4}, {'G', 12, 4}, {'G', 15, 6}, {'F', 3, 2}};
constexpr int INTEGERS[] = {1, 2, 3, 4, 5, 10};

bool all_stars(const std::string& s) { return s.find_first_not_of('*') == std::string::npos; }

void check_real(double x, const Real& r) {
  std::string out;
  if (r.kind == 'F') kin::edit_fixed(out, x, r.w, r.d);
  else kin::edit_general(out, x, r.w, r.d);
  if (static_cast<int>(out.size()) != r.w) std::abort();
  if (!std::isfinite(x)) {
    if (!all_stars(out)) std::abort();
    return;
  }
  const double n = std::fabs(x);
  if (all_stars(out)) {
    // F needs a sign, the integer digits, the point and d decimals; G needs the sign,
    // the point, d digits and four more positions (the exponent, or the blanks after F).
    const int sign = x < 0 ? 1 : 0;
    if (r.kind == 'G' && sign + r.d + 5 <= r.w) std::abort();
    if (r.kind == 'G') return;
    const int digits = r.w - r.d - 1 - sign;  // positions left for the integer part
    if (digits >= 0 && n < 0.5 * std::pow(10.0, digits)) std::abort();
    return;
  }
  auto back = kin::read_real_field(out, 0);
  if (!back) {
    // Only a value that rounds up beyond the largest double cannot be read back.
    if (n < 1.7e308) std::abort();
    return;
  }
  double tolerance;
  if (r.kind == 'F') {
    tolerance = 0.5 * std::pow(10.0, -r.d);
  } else {
    // d significant digits: half a unit of the last digit is at most 5*10^-d of the value.
    tolerance = 5.0 * std::pow(10.0, -r.d) * n;
    if (n < 1e-300) tolerance = std::max(tolerance, 1e-307);  // subnormals carry fewer digits
  }
  // A little slack for the binary representation of the decimal text that was read back.
  if (!(std::fabs(*back - x) <= tolerance * (1 + 1e-9) + 1e-15 * n)) std::abort();
  // Sign survives unless the value rounds to zero.
  if (*back != 0 && std::signbit(*back) != std::signbit(x)) std::abort();
}

void check_integer(long long v, int w) {
  std::string out;
  kin::edit_integer(out, v, w);
  if (static_cast<int>(out.size()) != w) std::abort();
  const std::string text = std::to_string(v);
  if (static_cast<int>(text.size()) > w) {
    if (!all_stars(out)) std::abort();
    return;
  }
  if (out.compare(static_cast<size_t>(w) - text.size(), text.size(), text) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each 8 bytes are one double (any bit pattern) and one 32-bit integer from its half.
  for (size_t at = 0; at + 8 <= size; at += 8) {
    double x;
    std::memcpy(&x, data + at, sizeof x);
    for (const Real& r : REALS) check_real(x, r);
    int32_t i;
    std::memcpy(&i, data + at, sizeof i);
    for (int w : INTEGERS) check_integer(i, w);
  }
  // The character descriptors A1 and A5 of arbitrary text.
  std::string text(reinterpret_cast<const char*>(data), size < 12 ? size : 12);
  for (int w : {1, 5}) {
    std::string out;
    kin::edit_character(out, text, w);
    if (static_cast<int>(out.size()) != w) std::abort();
  }
  return 0;
}
