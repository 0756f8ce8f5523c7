#pragma once
// A separate, plain rendering of the simplex search and its screen lines for the expected
// transcripts of the tests, with the Michaelis-type model S = K W((S0/K) exp((S0 - V t)/K))
// computed in closed form, and the data files and scripts that drive a program.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/reference_edit.hpp"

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

// One write of a format "(/,1X,'label',nFw.d)" or "(1X,'label',nGw.d)" style: the label
// and the values, reverting to the start of the format after `per_line` values.
inline std::string reverting(bool leading_slash, const std::string& label, const std::vector<std::string>& fields,
                             size_t per_line) {
  std::string out;
  for (size_t i = 0; i < fields.size() || i == 0; i += per_line) {
    if (i > 0) out += NL;  // reversion ends the record
    if (leading_slash) out += NL;
    out += " " + label;
    for (size_t j = i; j < i + per_line && j < fields.size(); ++j) out += fields[j];
  }
  return out + NL;
}

struct Vec {
  double v[10] = {};
  double& operator[](int i) { return v[i]; }
  double operator[](int i) const { return v[i]; }
};

// The search, step by step as the program's user sees it; `error` reflects in place.
struct Search {
  Search(int np, std::function<double(Vec&)> e) : NP(np), error(std::move(e)) {}
  int NP;
  std::function<double(Vec&)> error;
  std::vector<double> scales;  // answers at the scale prompt, in order
  bool debug = false;
  std::string optimized_labels[3];

  enum Outcome { Converged, Stopped, MaxCnt, OutOfAnswers };
  std::string screen;
  int NCOUNT = 0, NSIMP = 1;
  double ER = 1.0;
  Vec P[10], E, XC, XR;
  int LO = 0, HI = 0, NH = 0;

  double eval(Vec& x) {
    ++NCOUNT;
    return error(x);
  }
  std::string params(const Vec& x, int w, int d, bool general) const {
    std::string s;
    for (int J = 0; J < NP; ++J) s += general ? G(w, d, x[J]) : F(w, d, x[J]);
    return s;
  }
  void trial_line(const char* label, double value, const Vec& x) {
    if (!debug) return;
    std::vector<std::string> f{F(10, 5, value)};
    for (int J = 0; J < NP; ++J) f.push_back(F(10, 5, x[J]));
    screen += reverting(true, label, f, 3);
  }

  Outcome run(Vec X, const int* IFLAG) {
    const int NV = NP + 1;
    P[0] = X;
    for (int I = 1; I < NV; ++I) {
      P[I] = X;
      P[I][I - 1] = static_cast<double>(1.1f) * X[I - 1];
      if (IFLAG[I - 1] == 1) P[I][I - 1] = X[I - 1];
      if (std::fabs(X[I - 1]) < static_cast<double>(1.0E-12f)) P[I][I - 1] = static_cast<double>(1.0E-4f);
    }
    size_t answer = 0;
    while (true) {
      LO = HI = 0;
      for (int I = 0; I < NV; ++I) {
        Vec x = P[I];
        E[I] = eval(x);
        if (E[I] < E[LO]) LO = I;
        if (E[I] > E[HI]) HI = I;
      }
      screen += NL + "  INITIAL SIMPLEX" + NL;
      for (int I = 0; I < NV; ++I)
        screen += "    VERTEX" + ref::I(2, I + 1) + " ERROR AND PARAMETERS " + F(8, 3, E[I]) + params(P[I], 8, 3, false) + NL;
      bool order = true;
      while (true) {
        if (order) {
          NH = LO;
          for (int I = 0; I < NV; ++I)
            if (I != HI && E[I] >= E[NH]) NH = I;
          for (int J = 0; J < NP; ++J) {
            double s = -P[HI][J];
            for (int I = 0; I < NV; ++I) s += P[I][J];
            XC[J] = s / NP;
          }
        }
        screen += NL + "  AFTER " + ref::I(3, NCOUNT) + "   ERROR EVALUATIONS AND " + ref::I(3, NSIMP) + " SIMPLEXES" + NL;
        screen += "    PARAMETER ESTIMATES: " + params(P[LO], 12, 4, true) + NL;
        screen += "    ERROR FUNCTION: " + G12(E[LO]) + NL;
        if (NCOUNT > 500) {
          screen += NL + NL + "    *****EXECUTION TERMINATED; MAXCNT EXCEEDED***" + NL;
          return MaxCnt;
        }
        const double tol = static_cast<double>(1.0E-4f);
        double spread = E[LO] == 0 ? (E[HI] == 0 ? 0.0 : INFINITY) : std::fabs(E[LO] - E[HI]) / E[LO];
        screen += NL + "    THE TOLERANCE = " + F(6, 2, tol * 100) + "% AND THE CURRENT ERR= " + F(6, 2, 100 * spread) + NL;
        if (tol > spread || ER < static_cast<double>(1.0E-6f)) {
          screen += NL + NL + "  ===> ERROR CRITERION SATISFIED" + NL;
          screen += NL + "   OPTIMIZED PARAMETER ESTIMATES:" + NL + NL + " ";
          for (int J = 0; J < NP; ++J) screen += optimized_labels[J] + G12(P[LO][J]);
          screen += NL;
          return Converged;
        }
        // Reflection, then expansion, replacement or contraction.
        for (int J = 0; J < NP; ++J)
          XR[J] = static_cast<double>(1.9985f) * XC[J] - static_cast<double>(0.9985f) * P[HI][J];
        ER = eval(XR);
        trial_line("     REFLECTION VERTEX ", ER, XR);
        bool expand = ER < E[LO], replace = !expand && ER < E[HI];
        if (!expand && !replace) {
          for (int J = 0; J < NP; ++J)
            XR[J] = static_cast<double>(0.5015f) * XC[J] + static_cast<double>(0.4985f) * P[HI][J];
          ER = eval(XR);
          trial_line("      CONTRACTION VERTEX ", ER, XR);
          expand = ER < E[LO];
          replace = !expand && ER < E[HI];
        }
        if (expand) {
          LO = HI;
          HI = NH;
          Vec x;
          for (int J = 0; J < NP; ++J)
            x[J] = static_cast<double>(1.95f) * XR[J] - static_cast<double>(0.95f) * XC[J];
          const double EE = eval(x);
          if (EE < ER) {
            P[LO] = x;
            trial_line("      EXPANSION VERTEX ", EE, x);
            E[LO] = EE;
          } else {
            P[LO] = XR;
            E[LO] = ER;
          }
          ++NSIMP;
          order = true;
          continue;
        }
        if (replace) {
          P[HI] = XR;
          ++NSIMP;
          E[HI] = ER;
          if (ER > E[NH]) {
            order = false;
          } else {
            HI = NH;
            order = true;
          }
          continue;
        }
        screen += NL + "  ENTER SCALE (<0 EXPANDS, >0 SHRINKS, 0=STOP): " + NL;
        if (answer >= scales.size()) return OutOfAnswers;
        const double SCALE = scales[answer++];
        if (SCALE == 0) return Stopped;
        for (int I = 0; I < NV; ++I)
          for (int J = 0; J < NP; ++J) P[I][J] = P[I][J] + (P[LO][J] - P[I][J]) * SCALE;
        break;
      }
    }
  }
};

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

  bool has_c2() const { return program == "varso" || program == "brelkan" || program == "querval" || program == "fadriel"; }
  std::string name() const {
    if (program == "varso") return "VARSIN.DAT";
    if (program == "brelkan") return "BRELIN.DAT";
    if (program == "querval") return "QUERVAL.DAT";
    if (program == "fadriel") return "FADRIN.DAT";
    if (program == "pivraxen") return "PIVRIN.DAT";
    return "SOLKIN.DAT";
  }
  std::string report() const {
    if (program == "varso") return "VARSOUT.DAT";
    if (program == "brelkan") return "BRELOUT.DAT";
    if (program == "querval") return "QUERVOUT.DAT";
    if (program == "fadriel") return "FADROUT.DAT";
    if (program == "pivraxen") return "PIVROUT.DAT";
    return "SOLKOUT.DAT";
  }
  std::string text() const {
    const bool solkar = program == "solkar";
    std::string s = " " + I(5, static_cast<long long>(rows.size())) + I(5, solkar ? 2 : 3) + I(5, 2);
    s += solkar ? std::string{weight, 'H'} : std::string{'H', weight};
    s += NL;
    std::vector<double> values{S0};
    if (has_c2()) values.push_back(C2);
    values.insert(values.end(), X.begin(), X.end());
    for (double v : values) s += " " + field(v, 15) + NL;
    const int w = solkar ? 15 : 12;
    for (auto [t, c] : rows) s += " " + field(t, w) + field(c, w) + NL;
    return s;
  }
  // Standard input: Enter at the banner, optionally debug on, then 99.
  std::string script(bool debug) const {
    std::string s = "\n";
    if (debug) s += std::string(program == "solkar" ? "11" : program == "pivraxen" ? "12" : "13") + "\nY\n";
    return s + "99\n";
  }
};

// The screen of a run from the starting value to the end of the search.
inline std::string search_part(const std::string& screen) {
  const size_t from = screen.find(" STARTING ERROR FUNCTION VALUE");
  if (from == std::string::npos) return "(no starting value)\n" + screen;
  const size_t to = screen.find(NL + "  PLEASE WAIT", from);
  return screen.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

inline std::string starting_line(double value) { return " STARTING ERROR FUNCTION VALUE: " + G12(value) + NL; }

}  // namespace kin::test::ref
