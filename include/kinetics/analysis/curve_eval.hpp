#pragma once
// One curve's model concentrations and their parameter derivatives, for any of the six
// rate laws chosen at run time (the choice is made once per curve, not per observation).

#include <span>

#include "kinetics/analysis/analysis.hpp"
#include "kinetics/analysis/rate_laws.hpp"

namespace kin::analysis {

// The position of a model in models(): VARSO 0 ... SOLKAR 5.
int model_index(const ModelInfo& model);

// The roots of one curve's last evaluation, kept by the caller (y[i] = ln S[i]): the
// starts of the next evaluation's searches, close to its roots when the parameters moved
// little. valid is false before the first evaluation.
struct Warm {
  double* y = nullptr;
  double* S = nullptr;
  bool valid = false;
};

// S[i] = S(t[i]) for the parameters p (programs' order); with dS given, dS[i*MAX_NP + j]
// = dS(t[i])/dp_j. c holds the measurements (the starts of the searches), or is empty.
// With warm given (used by the laws solved by Halley's steps) each search starts from the
// last evaluation's root (where one observation has none, from the nearer of that and
// the previous observation's), and warm is updated.
void evaluate_curve(int model, const double* p, double s0, double second, std::span<const double> t,
                    std::span<const double> c, double* S, double* dS, Warm* warm = nullptr);

}  // namespace kin::analysis
