#pragma once
// One curve's model concentrations and their parameter derivatives, for any of the rate
// laws chosen at run time (the choice is made once per curve, not per observation): each
// law's entry holds its evaluate_law<M>.

#include <cstddef>
#include <span>
#include <vector>

#include "kinetics/analysis/analysis.hpp"
#include "kinetics/analysis/rate_laws.hpp"

namespace kin::analysis {

// The roots of one curve's last evaluation, kept by the caller: the starts of the next
// evaluation's searches, close to its roots when the parameters moved little. What y and
// S hold is the law's: y[i] = ln S[i] and S[i] for SOLKAR (and the laws built on it),
// ln(S0/S) and (S0 - S)/S0 for the growth laws. valid is false before the first evaluation.
struct Warm {
  double* y = nullptr;
  double* S = nullptr;
  bool valid = false;
  // Where given, the growth laws' anchors of ln(XB/X0) = ln(1 + b m): b m at a root of an
  // earlier evaluation and its log1p, from which a nearby b m's is had by a short series
  // (NaN: none yet).
  double* bm = nullptr;
  double* log_bm = nullptr;
};

// Searches of several observations side by side, up to `passes` steps each: a step of each
// unfinished one per pass, so that the steps of different observations overlap instead of
// each waiting for the one before. step(i) steps observation i's search and says whether
// it has settled; open is left with those that have not.
template <class Step>
void step_side_by_side(std::vector<std::size_t>& open, int passes, Step&& step) {
  for (int pass = 0; pass < passes && !open.empty(); ++pass) {
    std::size_t left = 0;
    for (const std::size_t i : open)
      if (!step(i)) open[left++] = i;
    open.resize(left);
  }
}

// S[i] = S(t[i]) for the parameters p (programs' order); with dS given, dS[i*MAX_NP + j]
// = dS(t[i])/dp_j. c holds the measurements (the starts of the searches), or is empty.
// With warm given (used by the laws solved by Halley's steps) each search starts from the
// last evaluation's root (where one observation has none, from the nearer of that and
// the previous observation's), and warm is updated.
void evaluate_curve(const ModelInfo& model, const double* p, double s0, double second, std::span<const double> t,
                    std::span<const double> c, double* S, double* dS, Warm* warm = nullptr);

namespace detail {
// ln S0 of the curve evaluated last on this thread: a curve's evaluations follow each
// other, and its S0 does not change between them.
double log_of_s0(double s0);
}  // namespace detail

// The integrated rate laws read F(S, t) = G(S) - rate t, G independent of the rate (the
// last parameter). The rate whose line rate t best fits G at the measured concentrations,
// sum G t / sum t^2, as its numerator and denominator so that curves sharing a rate add
// up: a start for the rate that follows the other parameters wherever they are. Zero
// (no fit) for a law without that form.
struct RateFit {
  double gt = 0, tt = 0;
};
// The position of the law's rate (Umax or VM) in its parameters.
int rate_parameter(LawId law);
// Whether rate_fit fits the law's rate: the programs' six laws.
bool rate_fits(LawId law);
// With weights (one per observation; empty: all 1) each observation counts with its weight,
// as in the weighted problem whose rate it stands in for.
RateFit rate_fit(const ModelInfo& model, const double* p, double s0, double second, std::span<const double> t,
                 std::span<const double> c, std::span<const double> weights = {});

// Each observation's search from its measurement (Newton in ln S on the law's zero
// function, or the law's own root), one after the other.
template <class M>
void evaluate_from_measurements(const Law<M>& law, double s0, std::span<const double> t, std::span<const double> c,
                                double* S, double* dS) {
  const std::size_t n = t.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double start = c.empty() ? s0 : c[i];
    if (!dS) {
      S[i] = (law.frozen || !(t[i] > 0)) ? s0 : law.S(t[i], start);
      continue;
    }
    const Point pt = solve(law, t[i], start);
    S[i] = pt.S;
    for (int j = 0; j < MAX_NP; ++j) dS[i * MAX_NP + j] = pt.dS[j];
  }
}

// The evaluator of one law, as its entry in the table of laws holds it; warm is used by
// the laws that keep their roots between evaluations.
template <class M>
void evaluate_law(const double* p, double s0, double second, std::span<const double> t, std::span<const double> c,
                  double* S, double* dS, Warm*) {
  evaluate_from_measurements(Law<M>(p, s0, second), s0, t, c, S, dS);
}

// SOLKAR: Halley's steps from the last evaluation's roots, side by side (curve_eval.cpp).
template <>
void evaluate_law<Solkar>(const double* p, double s0, double second, std::span<const double> t,
                          std::span<const double> c, double* S, double* dS, Warm* warm);

// VARSO and BRELKAN: Newton-Halley steps in ln(S0/S) from the last evaluation's roots, on
// the law written with log1p and expm1 so that S is exact where the yield or the substrate
// used is tiny (growth_eval.cpp).
template <>
void evaluate_law<Varso>(const double* p, double s0, double second, std::span<const double> t,
                         std::span<const double> c, double* S, double* dS, Warm* warm);
template <>
void evaluate_law<Brelkan>(const double* p, double s0, double second, std::span<const double> t,
                           std::span<const double> c, double* S, double* dS, Warm* warm);

}  // namespace kin::analysis
