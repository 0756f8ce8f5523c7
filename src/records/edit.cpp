#include "kinetics/records/edit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kin {
namespace {

void stars(std::string& out, int w) { out.append(static_cast<size_t>(w), '*'); }

void right_justify(std::string& out, std::string_view body, int w) {
  if (static_cast<int>(body.size()) > w) {
    stars(out, w);
    return;
  }
  out.append(static_cast<size_t>(w) - body.size(), ' ');
  out.append(body);
}

// True when rounding the magnitude n to `places` decimal places (negative: to tens,
// hundreds, ...) meets an exact halfway case. printf breaks such ties to even; the
// records break them away from zero, so the caller nudges n up by one unit in the last place.
bool exact_tie(double n, int places) {
  if (places >= 0) {
    // n * 10^places has fraction 1/2 exactly when n * 2^(places+1) is an odd integer.
    if (places > 1000) return false;
    double y = std::ldexp(n, places + 1);
    return std::isfinite(y) && y == std::floor(y) && std::fmod(y, 2.0) == 1.0;
  }
  if (-places > 22 || n != std::floor(n)) return false;
  double unit = std::pow(10.0, -places);  // exact for up to 10^22
  return std::fmod(n, unit) == unit / 2;
}

// Digits of n (n >= 0) with `d` decimals, as printf gives them: "12.50", "0.50", "12".
std::string fixed_digits(double n, int d) {
  if (exact_tie(n, d)) n = std::nextafter(n, INFINITY);
  char buf[400];
  int len = std::snprintf(buf, sizeof buf, "%.*f", d, n);
  if (len < 0 || len >= static_cast<int>(sizeof buf)) return std::string(400, '9');
  return std::string(buf, static_cast<size_t>(len));
}

}  // namespace

void edit_integer(std::string& out, long long value, int w) {
  char buf[32];
  int len = std::snprintf(buf, sizeof buf, "%lld", value);
  right_justify(out, std::string_view(buf, static_cast<size_t>(len)), w);
}

void edit_fixed(std::string& out, double value, int w, int d) {
  if (!std::isfinite(value)) {
    stars(out, w);
    return;
  }
  bool negative = value < 0;
  std::string digits = fixed_digits(std::fabs(value), d);
  if (d == 0) digits += '.';
  // Digits are formed without a zero before the point; the zero comes back when it fits.
  bool zero_lead = digits.size() >= 2 && digits[0] == '0' && digits[1] == '.';
  std::string body = negative ? "-" : "";
  body += zero_lead ? digits.substr(1) : digits;
  if (zero_lead && static_cast<int>(body.size()) < w) body.insert(negative ? 1 : 0, "0");
  right_justify(out, body, w);
}

void edit_exponent(std::string& out, double value, int w, int d) {
  if (!std::isfinite(value) || d < 1) {
    stars(out, w);
    return;
  }
  bool negative = value < 0;
  double n = std::fabs(value);
  std::string fraction(static_cast<size_t>(d), '0');
  int exponent = 0;
  if (n != 0) {
    // printf's d.ddd e+x gives the digits of the fraction .dddd and the exponent x+1.
    int e10 = static_cast<int>(std::floor(std::log10(n)));
    if (exact_tie(n, d - 1 - e10)) n = std::nextafter(n, INFINITY);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", d - 1, n);
    const char* e = std::strchr(buf, 'e');
    fraction.clear();
    for (const char* p = buf; p < e; ++p)
      if (*p != '.') fraction += *p;
    exponent = std::atoi(e + 1) + 1;
  }
  std::string body = negative ? "-" : "";
  body += '.';
  body += fraction;
  char ebuf[16];
  if (exponent >= -99 && exponent <= 99)
    std::snprintf(ebuf, sizeof ebuf, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  else  // a three-digit exponent takes the place of the letter E
    std::snprintf(ebuf, sizeof ebuf, "%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
  body += ebuf;
  if (static_cast<int>(body.size()) < w) body.insert(negative ? 1 : 0, "0");
  right_justify(out, body, w);
}

void edit_general(std::string& out, double value, int w, int d) {
  double n = std::fabs(value);
  if (!std::isfinite(value)) {
    stars(out, w);
    return;
  }
  // The choice between fixed and exponent form is made from the magnitude itself.
  double upper = std::pow(10.0, d);
  if (n < 0.1 || n >= upper) {
    edit_exponent(out, value, w, d);
    return;
  }
  int k = 0;  // digits before the decimal point
  for (double p = 1.0; n >= p && k < d; p *= 10.0) ++k;
  std::string field;
  edit_fixed(field, value, w - 4, d - k);
  if (field.empty() || field[0] == '*') {
    // Rounding to d-k decimals carried into a new digit that the F field has no room for
    // (99.97 in G8.3). Only then is the form chosen for the rounded value, so that a value
    // that can be shown is never replaced by asterisks; a field that fits keeps the form
    // of the magnitude (9.99996 in G12.4 stays 10.000).
    const std::string rounded = fixed_digits(n, d - k);
    const size_t point = std::min(rounded.find('.'), rounded.size());
    field.clear();
    if (static_cast<int>(rounded[0] == '0' ? 0 : point) > k) {
      if (k + 1 > d) {
        edit_exponent(out, value, w, d);
        return;
      }
      edit_fixed(field, value, w - 4, d - k - 1);
    }
    if (field.empty() || field[0] == '*') {
      stars(out, w);
      return;
    }
  }
  out += field;
  out.append(4, ' ');
}

void edit_character(std::string& out, std::string_view value, int w) {
  if (w == 0) {
    out.append(value);
  } else if (static_cast<int>(value.size()) >= w) {
    out.append(value.substr(0, static_cast<size_t>(w)));
  } else {
    out.append(static_cast<size_t>(w) - value.size(), ' ');
    out.append(value);
  }
}

}  // namespace kin
