#pragma once
// One curve's model concentrations and their parameter derivatives, for any of the six
// rate laws chosen at run time (the choice is made once per curve, not per observation).

#include <span>

#include "core/analysis/analysis.hpp"
#include "core/analysis/rate_laws.hpp"

namespace kin::analysis {

// The position of a model in models(): VARSO 0 ... SOLKAR 5.
int model_index(const ModelInfo& model);

// S[i] = S(t[i]) for the parameters p (programs' order); with dS given, dS[i*MAX_NP + j]
// = dS(t[i])/dp_j. c holds the measurements (the starts of the searches), or is empty.
void evaluate_curve(int model, const double* p, double s0, double second, std::span<const double> t,
                    std::span<const double> c, double* S, double* dS);

}  // namespace kin::analysis
