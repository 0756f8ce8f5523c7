#pragma once
// What the tests of whole fits share: separate solutions of the rate models (the closed
// form of the Michaelis-type laws, a plain bisection on the others) to generate curves
// from, the input data file of a program written from values, and the screen of the
// search cut out of a run, to compare with a transcript pinned in the source tree.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/reference_edit.hpp"
#include "support/program_run.hpp"
#include "support/programs.hpp"

namespace kin::test::ref {

inline const std::string NL = "\r\n";

// The principal branch of Lambert W, from ln z so that huge arguments do not overflow.
inline double lambert_w_of_log(double lnz) {
  double w;
  if (lnz < 1) {
    const double z = std::exp(lnz);
    w = std::log1p(z);
    for (int i = 0; i < 100; ++i) {  // Halley on w e^w - z
      const double ew = std::exp(w), f = w * ew - z;
      if (f == 0) break;
      const double step = f / (ew * (w + 1) - (w + 2) * f / (2 * w + 2));
      w -= step;
      if (std::fabs(step) <= 1e-16 * std::fabs(w)) break;
    }
  } else {
    w = lnz - std::log(lnz);
    for (int i = 0; i < 100; ++i) {  // Newton on w + ln w - ln z
      const double step = (w + std::log(w) - lnz) / (1 + 1 / w);
      w -= step;
      if (std::fabs(step) <= 1e-16 * w) break;
    }
  }
  return w;
}

// Substrate left at time t under the rate V S / (K + S), from S0.
inline double michaelis(double S0, double K, double V, double t) {
  if (K == 0) return std::fmax(0.0, S0 - V * t);
  return K * lambert_w_of_log(std::log(S0 / K) + (S0 - V * t) / K);
}

// The concentration at t as the root of a falling FY on (0, S0], by plain bisection to
// the spacing of doubles: S0 when FY(S0) >= 0, 0 when FY stays negative near 0.
template <class F>
double falling_root(F fy, double S0) {
  if (fy(S0) >= 0) return S0;
  double lo = 1e-300, hi = S0;
  if (fy(lo) < 0) return 0;
  for (int i = 0; i < 2000; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (mid <= lo || mid >= hi) break;
    (fy(mid) < 0 ? hi : lo) = mid;
  }
  return 0.5 * (lo + hi);
}

// The substrate concentration at t of each program's model, with the parameters in the
// program's order and C2 its X0 or CI (unused by PIVRAXEN and SOLKAR).
using Curve = double (*)(const std::vector<double>& x, double S0, double C2, double t);

inline double varso_curve(const std::vector<double>& x, double S0, double X0, double t) {
  const double KS = x[0], YLD = x[1], Umax = x[2];
  return falling_root(
      [&](double S) {
        const double d = X0 + YLD * S0;
        return (1 + KS * YLD / d) * std::log((X0 + YLD * (S0 - S)) / X0) - KS * YLD / d * std::log(S / S0) - Umax * t;
      },
      S0);
}
inline double brelkan_curve(const std::vector<double>& x, double S0, double X0, double t) {
  return falling_root(
      [&](double S) { return std::log((X0 + x[1] * (S0 - S)) / X0) - x[0] * x[1] * std::log(S / S0) - x[2] * t; },
      S0);
}
// QUERVAL: K = KM/F, V = VM/F; FADRIEL: K = KM F, V = VM; F = 1 + CI/KU or 1 + CI/KC.
inline double querval_curve(const std::vector<double>& x, double S0, double CI, double t) {
  const double F = CI == 0 ? 1 : 1 + CI / x[0];
  return michaelis(S0, x[1] / F, x[2] / F, t);
}
inline double fadriel_curve(const std::vector<double>& x, double S0, double CI, double t) {
  const double F = CI == 0 ? 1 : 1 + CI / x[0];
  return michaelis(S0, x[1] * F, x[2], t);
}
inline double pivraxen_curve(const std::vector<double>& x, double S0, double, double t) {
  return falling_root(
      [&](double S) { return x[0] * std::log(S0 / S) + (S0 - S) + (S0 * S0 - S * S) / (2 * x[1]) - x[2] * t; }, S0);
}
inline double solkar_curve(const std::vector<double>& x, double S0, double, double t) {
  return michaelis(S0, x[0], x[1], t);
}

// A real in a fixed-column input field of width w, always with a decimal point.
inline std::string field(double v, int w) {
  char buf[64];
  const double n = std::fabs(v);
  if (n == 0 || (n >= 1e-3 && n < 1e8)) {
    for (int d = w - 2; d >= 0; --d)
      if (std::snprintf(buf, sizeof buf, "%.*f", d, v) <= w) break;
    if (std::string(buf).find('.') == std::string::npos) std::strcat(buf, ".");
  } else {
    std::snprintf(buf, sizeof buf, "%.*E", w - 8, v);
  }
  return pad(buf, w);
}

// The input data file of a program: settings record, initial values, observations.
struct DataFile {
  std::string program;  // lower-case
  double S0 = 100, C2 = 0;
  std::vector<double> X;
  char weight = 'N';
  std::vector<std::pair<double, double>> rows;

  const Program& of() const { return program_named(program); }
  const std::string& name() const { return of().data_file; }
  const std::string& report() const { return of().report_file; }
  std::string text() const {
    const bool swapped = of().variant->file.letters_swapped;
    std::string s = " " + I(5, static_cast<long long>(rows.size())) + I(5, of().variant->file.model.NP) + I(5, 2);
    s += swapped ? std::string{weight, 'H'} : std::string{'H', weight};
    s += NL;
    std::vector<double> values{S0};
    if (of().variant->file.has_c2()) values.push_back(C2);
    values.insert(values.end(), X.begin(), X.end());
    for (double v : values) s += " " + field(v, 15) + NL;
    const int w = of().variant->file.obs_width;
    for (auto [t, c] : rows) s += " " + field(t, w) + field(c, w) + NL;
    return s;
  }
  // Standard input: Enter at the banner, optionally debug on, then 99.
  std::string script(bool debug) const {
    std::string s = "\n";
    if (debug) s += std::to_string(selection_of(of(), Role::DEBUG)) + "\nY\n";
    return s + "99\n";
  }
  // The program run in `dir` on this file, with `input` on standard input.
  ProgramResult run(const ScratchDir& dir, const std::string& input) const {
    dir.write(name(), text());
    return run_program(program, dir, input);
  }
  ProgramResult run(const ScratchDir& dir) const { return run(dir, script(false)); }
};

// The screen of a run from the starting value to the end of the search.
inline std::string search_part(const std::string& screen) {
  const size_t from = screen.find(" STARTING ERROR FUNCTION VALUE");
  if (from == std::string::npos) return "(no starting value)\n" + screen;
  const size_t to = screen.find(NL + "  PLEASE WAIT", from);
  return screen.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

inline std::string starting_line(double value) { return " STARTING ERROR FUNCTION VALUE: " + G12(value) + NL; }

// A transcript pinned in the source tree (kept with LF line ends), as the screen shows it.
inline std::string pinned(const std::string& relative) { return crlf(source_file(relative)); }

}  // namespace kin::test::ref
