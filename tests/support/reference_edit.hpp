#pragma once
// A small, separate rendering of the F, G and I edit descriptors for the expected texts
// of the tests, so that an expected line is not produced by the code under test.
// Values near a rounding boundary are avoided by the tests that use it.

#include <cmath>
#include <cstdio>
#include <string>

namespace kin::test::ref {

inline std::string stars(int w) { return std::string(static_cast<size_t>(w), '*'); }

inline std::string pad(const std::string& body, int w) {
  if (static_cast<int>(body.size()) > w) return stars(w);
  return std::string(static_cast<size_t>(w) - body.size(), ' ') + body;
}

inline std::string I(int w, long long v) { return pad(std::to_string(v), w); }

// Fw.d: d decimals, the zero before the point only when the field has room for it.
inline std::string F(int w, int d, double v) {
  if (!std::isfinite(v)) return stars(w);
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", d, std::fabs(v));
  std::string digits = buf;
  if (d == 0) digits += '.';
  bool neg = v < 0;
  std::string body = (neg ? "-" : "") + (digits.rfind("0.", 0) == 0 ? digits.substr(1) : digits);
  if (digits.rfind("0.", 0) == 0 && static_cast<int>(body.size()) < w) body.insert(neg ? 1 : 0, "0");
  return pad(body, w);
}

// Ew.d: .dddd E+xx, a three-digit exponent without the letter beyond two digits.
inline std::string E(int w, int d, double v) {
  if (!std::isfinite(v)) return stars(w);
  bool neg = v < 0;
  double n = std::fabs(v);
  std::string frac(static_cast<size_t>(d), '0');
  int ex = 0;
  if (n != 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", d - 1, n);  // d.ddde+xx
    std::string s = buf;
    frac = s.substr(0, 1) + s.substr(2, static_cast<size_t>(d - 1));
    ex = std::atoi(s.c_str() + s.find('e') + 1) + 1;
  }
  char eb[16];
  if (ex >= -99 && ex <= 99)
    std::snprintf(eb, sizeof eb, "E%c%02d", ex < 0 ? '-' : '+', std::abs(ex));
  else
    std::snprintf(eb, sizeof eb, "%c%03d", ex < 0 ? '-' : '+', std::abs(ex));
  std::string body = (neg ? "-" : "") + std::string(".") + frac + eb;
  if (static_cast<int>(body.size()) < w) body.insert(neg ? 1 : 0, "0");
  return pad(body, w);
}

// Gw.d: F editing of width w-4 with d-k decimals and four blanks for 0.1 <= |v| < 10^d.
inline std::string G(int w, int d, double v) {
  double n = std::fabs(v);
  if (!std::isfinite(v)) return stars(w);
  if (n < 0.1 || n >= std::pow(10.0, d)) return E(w, d, v);
  int k = 0;
  for (double p = 1; n >= p && k < d; p *= 10) ++k;
  std::string f = F(w - 4, d - k, v);
  if (f[0] == '*') return stars(w);
  return f + "    ";
}

inline std::string G12(double v) { return G(12, 4, v); }

}  // namespace kin::test::ref
