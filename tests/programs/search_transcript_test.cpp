// The screen of the search, from the starting value to its end, byte for byte against a
// transcript worked out separately: per program a simplex of equal vertices (every guess
// negative), and whole searches of every program against a plain search on a separate
// solution of its model (closed form for the Michaelis-type three, bisection otherwise).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fit/reference_search.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

using ref::DataFile;
using ref::NL;

double read_back(double v, int w) { return std::strtod(ref::field(v, w).c_str(), nullptr); }

struct Program {
  const char* name;
  double C2;
  std::vector<double> X;  // the worked example's parameters: 50 mg/L at t50
  double t50;
  std::vector<std::string> labels;
};

const Program PROGRAMS[] = {
    {"varso", 10, {5, 0.5, 0.2}, 6.669212790196697, {" KS= ", "   YLD= ", "   Umax= "}},
    {"brelkan", 10, {0.2, 0.5, 0.2}, 6.610388432756813, {" KC= ", "   YLD= ", "   Umax= "}},
    {"querval", 10, {20, 30, 5}, 19.158883083359672, {" KU= ", "   KM= ", "   VM= "}},
    {"fadriel", 10, {20, 30, 5}, 16.238324625039507, {" KC= ", "   KM= ", "   VM= "}},
    {"pivraxen", 0, {30, 200, 5}, 17.908883083359672, {" KM= ", "   KI= ", "   VM= "}},
    {"solkar", 0, {30, 5}, 14.158883083359672, {" KS= ", "   Umax= "}},
};

TEST(SearchTranscript, EveryGuessNegativeConvergesAtTheFirstHead) {
  // Each guess is held at its magnitude, so every vertex is vertex 1: LO = HI = 1, the
  // spread is 0 and the first head converges. The observations give residuals of 10
  // (the model's 50 mg/L against 60) and -60 (t = 0 against 40): 3700.
  for (const Program& p : PROGRAMS) {
    DataFile f{p.name, 100, p.C2, {}, 'N', {{p.t50, 60}, {0, 40}}};
    for (double x : p.X) f.X.push_back(-x);
    ref::Search s{static_cast<int>(p.X.size()), [](ref::Vec& x) {
                    for (double& v : x.v) v = std::fabs(v);
                    return 3700.0;
                  }};
    for (size_t J = 0; J < p.X.size(); ++J) s.optimized_labels[J] = p.labels[J];
    ref::Vec X;
    int IFLAG[10] = {1, 1, 1};
    for (size_t J = 0; J < p.X.size(); ++J) X[static_cast<int>(J)] = p.X[J];
    ASSERT_EQ(s.run(X, IFLAG), ref::Search::Converged);
    ScratchDir dir;
    dir.write(f.name(), f.text());
    ProgramResult r = run_program(p.name, dir, f.script(false));
    EXPECT_EQ(r.status, 0) << p.name;
    EXPECT_EQ(ref::search_part(r.screen), ref::starting_line(3700) + s.screen) << p.name;
  }
}

TEST(SearchTranscript, WeightingLetters) {
  // Residuals 10 and -60: BSCALE = 6 * 70 / 2 = 210, weights (1 - U^2)^2.
  auto w = [](double r) { return std::pow(1 - (r / 210) * (r / 210), 2); };
  const double weighted = w(10) * 100 + w(-60) * 3600;
  struct Case {
    const char* program;
    char letter;
    double start;
  };
  const Case cases[] = {
      {"solkar", 'B', weighted}, {"solkar", 'b', 3700}, {"solkar", 'N', 3700}, {"solkar", 'Y', 3700},
      {"querval", 'Y', weighted}, {"querval", 'y', 3700}, {"querval", 'B', 3700},
  };
  for (const Case& c : cases) {
    const Program& p = std::string(c.program) == "solkar" ? PROGRAMS[5] : PROGRAMS[2];
    DataFile f{p.name, 100, p.C2, {}, c.letter, {{p.t50, 60}, {0, 40}}};
    for (double x : p.X) f.X.push_back(-x);
    ScratchDir dir;
    dir.write(f.name(), f.text());
    ProgramResult r = run_program(p.name, dir, f.script(false));
    EXPECT_EQ(r.status, 0) << c.program << ' ' << c.letter;
    EXPECT_EQ(ref::search_part(r.screen).substr(0, ref::starting_line(c.start).size()), ref::starting_line(c.start))
        << c.program << ' ' << c.letter;
  }
}

// Whole searches with the closed-form model: S = K W((S0/K) exp((S0 - V t)/K)) with
// K, V from the parameters (SOLKAR KS, Umax; QUERVAL KM/F, VM/F; FADRIEL KM F, VM).
struct Closed {
  const char* name;
  double C2;
  std::vector<double> guess;
  std::vector<std::string> labels;
  double (*model)(const ref::Vec& x, double S0, double C2, double t);
};

double solkar_model(const ref::Vec& x, double S0, double, double t) { return ref::michaelis(S0, x[0], x[1], t); }
double querval_model(const ref::Vec& x, double S0, double CI, double t) {
  const double F = CI == 0 ? 1 : 1 + CI / x[0];
  return ref::michaelis(S0, x[1] / F, x[2] / F, t);
}
double fadriel_model(const ref::Vec& x, double S0, double CI, double t) {
  const double F = CI == 0 ? 1 : 1 + CI / x[0];
  return ref::michaelis(S0, x[1] * F, x[2], t);
}

TEST(SearchTranscript, WholeSearchesMatchAPlainSearchOnTheClosedForm) {
  const Closed cases[] = {
      {"solkar", 0, {10, 2}, {" KS= ", "   Umax= "}, solkar_model},
      {"querval", 10, {15, 20, 3}, {" KU= ", "   KM= ", "   VM= "}, querval_model},
      {"fadriel", 10, {15, 20, 3}, {" KC= ", "   KM= ", "   VM= "}, fadriel_model},
  };
  // Measured concentrations of a curve near S0 = 100, KS = 25, Umax = 4, with scatter.
  const double times[] = {1.5, 3, 4.5, 6, 7.5, 9, 10.5, 12};
  const double scatter[] = {0.4, -0.3, 0.2, -0.5, 0.3, 0.1, -0.2, 0.4};
  for (const Closed& c : cases) {
    const int w = std::string(c.name) == "solkar" ? 15 : 12;
    DataFile f{c.name, 100, c.C2, c.guess, 'N', {}};
    std::vector<std::pair<double, double>> rows;
    for (int i = 0; i < 8; ++i) {
      const double S = ref::michaelis(100, 25, 4, times[i]) + scatter[i];
      f.rows.push_back({times[i], S});
      rows.push_back({read_back(times[i], w), read_back(S, w)});
    }
    auto error = [&](ref::Vec& x) {
      const int np = static_cast<int>(c.guess.size());
      for (int J = 0; J < np; ++J) x[J] = std::fabs(x[J]);
      double sum = 0;
      for (auto [t, m] : rows) {
        const double r = m - c.model(x, 100, c.C2, t);
        sum += r * r;
      }
      return sum;
    };
    ref::Search s{static_cast<int>(c.guess.size()), error};
    for (size_t J = 0; J < c.guess.size(); ++J) s.optimized_labels[J] = c.labels[J];
    ref::Vec X;
    for (size_t J = 0; J < c.guess.size(); ++J) X[static_cast<int>(J)] = c.guess[J];
    int IFLAG[10] = {};
    ref::Vec X0 = X;
    const double start = error(X0);
    ASSERT_EQ(s.run(X, IFLAG), ref::Search::Converged) << c.name;
    ASSERT_GT(s.NSIMP, 10) << c.name;  // a search that moves: reflections, expansions, contractions

    ScratchDir dir;
    dir.write(f.name(), f.text());
    ProgramResult r = run_program(c.name, dir, f.script(false));
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(ref::search_part(r.screen), ref::starting_line(start) + s.screen) << c.name;
  }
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

double varso_model(const ref::Vec& x, double S0, double X0, double t) {
  const double KS = x[0], YLD = x[1], Umax = x[2];
  return falling_root(
      [&](double S) {
        const double d = X0 + YLD * S0;
        return (1 + KS * YLD / d) * std::log((X0 + YLD * (S0 - S)) / X0) - KS * YLD / d * std::log(S / S0) - Umax * t;
      },
      S0);
}
double brelkan_model(const ref::Vec& x, double S0, double X0, double t) {
  return falling_root(
      [&](double S) {
        return std::log((X0 + x[1] * (S0 - S)) / X0) - x[0] * x[1] * std::log(S / S0) - x[2] * t;
      },
      S0);
}
double pivraxen_model(const ref::Vec& x, double S0, double, double t) {
  return falling_root(
      [&](double S) { return x[0] * std::log(S0 / S) + (S0 - S) + (S0 * S0 - S * S) / (2 * x[1]) - x[2] * t; }, S0);
}

TEST(SearchTranscript, WholeSearchesMatchAPlainSearchOnASeparateSolution) {
  struct Case {
    Closed program;
    std::vector<double> truth;
    double times[8];
  };
  const Case cases[] = {
      {{"varso", 10, {3, 0.4, 0.3}, {" KS= ", "   YLD= ", "   Umax= "}, varso_model}, {5, 0.5, 0.2}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {{"brelkan", 10, {0.1, 0.4, 0.3}, {" KC= ", "   YLD= ", "   Umax= "}, brelkan_model},
       {0.2, 0.5, 0.2},
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {{"pivraxen", 0, {20, 150, 4}, {" KM= ", "   KI= ", "   VM= "}, pivraxen_model},
       {30, 200, 5},
       {2, 4, 6, 8, 10, 12, 14, 16}},
  };
  const double scatter[] = {0.4, -0.3, 0.2, -0.5, 0.3, 0.1, -0.2, 0.4};
  for (const Case& k : cases) {
    const Closed& c = k.program;
    DataFile f{c.name, 100, c.C2, c.guess, 'N', {}};
    std::vector<std::pair<double, double>> rows;
    ref::Vec truth;
    for (int J = 0; J < 3; ++J) truth[J] = k.truth[J];
    for (int i = 0; i < 8; ++i) {
      const double S = c.model(truth, 100, c.C2, k.times[i]) + scatter[i];
      f.rows.push_back({k.times[i], S});
      rows.push_back({read_back(k.times[i], 12), read_back(S, 12)});
    }
    auto error = [&](ref::Vec& x) {
      for (int J = 0; J < 3; ++J) x[J] = std::fabs(x[J]);
      double sum = 0;
      for (auto [t, m] : rows) sum += std::pow(m - c.model(x, 100, c.C2, t), 2);
      return sum;
    };
    ref::Search s(3, error);
    for (int J = 0; J < 3; ++J) s.optimized_labels[J] = c.labels[J];
    ref::Vec X;
    for (int J = 0; J < 3; ++J) X[J] = c.guess[J];
    int IFLAG[10] = {};
    ref::Vec X0 = X;
    const double start = error(X0);
    ASSERT_EQ(s.run(X, IFLAG), ref::Search::Converged) << c.name;
    ASSERT_GT(s.NSIMP, 10) << c.name;

    ScratchDir dir;
    dir.write(f.name(), f.text());
    ProgramResult r = run_program(c.name, dir, f.script(false));
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(ref::search_part(r.screen), ref::starting_line(start) + s.screen) << c.name;
  }
}

TEST(SearchTranscript, NonConvergenceEndsTheRunWithoutReport) {
  // A bracket of about 9E19 mg/L at the starting evaluation: the pause, then the end.
  DataFile f{"solkar", 1e20, 0, {1e19, 2e18}, 'N', {{10, 1e19}}};
  ScratchDir dir;
  dir.write(f.name(), f.text());
  ProgramResult r = run_program("solkar", dir, f.script(false) + "\n");
  EXPECT_EQ(r.status, 1);
  const std::string stop = " NON CONVERGENCE --> STOP!" + NL;
  ASSERT_GE(r.screen.size(), stop.size());
  EXPECT_EQ(r.screen.substr(r.screen.size() - stop.size()), stop);
  EXPECT_EQ(r.screen.find("STARTING ERROR FUNCTION VALUE"), std::string::npos);
  EXPECT_FALSE(dir.exists("SOLKOUT.DAT"));
}

}  // namespace
}  // namespace kin::test
