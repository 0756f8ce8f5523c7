/*
 * Connects a model's error function to the simplex search, evaluating the guesses once beforehand
 * so that a failing start returns without a search.
 */
#include "core/fit/fit.hpp"

namespace kin {

// X is a copy, so sign changes made by the model stay here.
Evaluation evaluate_error(const ModelOps& model, FitState& data, Vector X, RootTrace* trace) {
  return model.error(X, data, trace);
}

SimplexResult fit_model(const ModelOps& model, FitState& data, const Vector& guesses, const SimplexOptions& options,
                        SimplexObserver* observer) {
  std::array<bool, MAXPAR> fixed{};
  // Read from the untouched guesses, because the evaluation below makes negative entries of X
  // positive.
  for (int J = 0; J < model.NP; ++J) fixed[J] = guesses[J] < 0;
  Vector X = guesses;
  const Evaluation start = model.error(X, data, nullptr);  // reflects the held guesses
  if (!start.status.ok()) {
    SimplexResult r;
    r.end = SearchEnd::ObjectiveNotFinite;
    r.best = X;
    r.status = start.status;
    return r;
  }
  auto f = [&](Vector& V) { return model.error(V, data, nullptr); };
  return simplex(f, X, model.NP, fixed, options, observer);
}

}  // namespace kin
