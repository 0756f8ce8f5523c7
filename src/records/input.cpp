/*
 * Converts text from input lines into numbers, with nullopt for malformed or out-of-range text.
 * The field readers drop blanks anywhere in a field and take an empty one as zero, while the free
 * readers take the first token of a line and give nullopt when it is empty. Both kinds end in
 * parse_real or parse_integer, which accept a text only if all of it belongs to the number.
 */
#include "kinetics/records/input.hpp"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace kin {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Parses a real from text without blanks. `implied` decimals apply when no point is given.
std::optional<double> parse_real(std::string_view s, int implied) {
  size_t i = 0;
  std::string number;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) number += s[i++];
  std::string digits;
  bool point = false;
  int fraction_digits = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (is_digit(c)) {
      digits += c;
      if (point) ++fraction_digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits.empty()) return std::nullopt;
  long exponent = 0;
  const bool has_exponent = i < s.size();
  if (has_exponent) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    // The letter may be left out when a sign follows the digits: 1+5 reads as 1e5.
    if (c == 'E' || c == 'D') ++i;
    else if (c != '+' && c != '-') return std::nullopt;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= s.size()) return std::nullopt;
    for (; i < s.size(); ++i) {
      if (!is_digit(s[i])) return std::nullopt;
      // Growth stops here so that exponent cannot overflow; the remaining digits are still
      // checked.
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  // The value is digits x 10^(exponent - fraction digits), rounded once by strtod. A field
  // with a decimal point or an exponent is read as written: the implied decimals apply
  // only to a plain string of digits.
  long scale = exponent - (point ? fraction_digits : has_exponent ? 0 : implied);
  // With implied = 2, 1234 becomes 1234e-2 = 12.34, but 12E3 stays 12e3 = 12000. 12.5E3 has one
  // fraction digit and becomes 125e2 = 12500.
  if (scale < -100000) scale = -100000;
  if (scale > 100000) scale = 100000;
  number += digits;
  number += 'e';
  number += std::to_string(scale);
  errno = 0;
  double v = std::strtod(number.c_str(), nullptr);
  // strtod may also set ERANGE on underflow; that tiny or zero result is accepted.
  if (errno == ERANGE && std::fabs(v) > 1.0) return std::nullopt;  // overflow
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::string without_blanks(std::string_view field) {
  std::string s;
  for (char c : field)
    if (c != ' ' && c != '\t') s += c;
  return s;
}

std::optional<int> parse_integer(std::string_view s) {
  if (s.empty()) return std::nullopt;
  size_t i = 0;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') negative = s[i++] == '-';
  if (i >= s.size()) return std::nullopt;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (!is_digit(s[i])) return std::nullopt;
    v = v * 10 + (s[i] - '0');
    // One past INT_MAX is let through until the sign is applied: -2147483648 is accepted,
    // 2147483648 is refused below. Leaving early keeps v from overflowing.
    if (v > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > INT_MAX || v < INT_MIN) return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace

std::optional<double> read_real_field(std::string_view field, int d) {
  std::string s = without_blanks(field);
  if (s.empty()) return 0.0;
  return parse_real(s, d);
}

std::optional<int> read_integer_field(std::string_view field) {
  std::string s = without_blanks(field);
  if (s.empty()) return 0;
  return parse_integer(s);
}

// first counts from 0. A line that ends before the field gives an empty view, which the field
// readers take as 0; one that ends inside it gives the part present.
std::string_view field_of(std::string_view line, size_t first, size_t width) {
  if (first >= line.size()) return {};
  return line.substr(first, width);
}

bool is_blank_line(std::string_view line) {
  for (char c : line)
    if (c != ' ' && c != '\t') return false;
  return true;
}

// A comma ends the token too, so a line that starts with one gives an empty token. The result is a
// view into line.
std::string_view first_free_token(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  size_t j = i;
  while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != ',') ++j;
  return line.substr(i, j - i);
}

std::optional<double> read_free_real(std::string_view line) {
  std::string_view token = first_free_token(line);
  if (token.empty()) return std::nullopt;
  return parse_real(token, 0);
}

std::optional<int> read_free_integer(std::string_view line) {
  std::string_view token = first_free_token(line);
  return parse_integer(token);
}

}  // namespace kin
