#pragma once
// The programs' fit of one model to one data set, with no console: the objective ERROR
// at given parameters, and the simplex search from initial guesses.

#include "kinetics/fit/simplex.hpp"

namespace kin {

// ERROR at X on `data` (S0, X0 or CI, the observations with times in hours, weighting);
// fills RES, U, W and CALC of `work`. X is taken by value: the caller's vector is not
// reflected.
Evaluation evaluate_error(const ModelOps& model, const FitData& data, FitWork& work, Vector X,
                          RootTrace* trace = nullptr);

// The programs' search: a negative guess holds that parameter fixed at its magnitude, the
// objective is evaluated once at the guesses (not counted), then the simplex runs, on a
// working storage of its own. A failed root search at the guesses ends it as
// ObjectiveNotFinite with no evaluations. Invalid options are the caller's fault: check
// options.invalid_field() first.
SimplexResult fit_model(const ModelOps& model, const FitData& data, const Vector& guesses,
                        const SimplexOptions& options = {}, SimplexObserver* observer = nullptr);

}  // namespace kin
