/*
 * Evaluates a model's error once, or searches for the parameters that minimise it by handing that
 * same error function to the simplex.
 */
#include "kinetics/fit/fit.hpp"

namespace kin {

Evaluation evaluate_error(const ModelOps& model, const FitData& data, FitWork& work, Vector X, RootTrace* trace) {
  return model.error(X, data, work, trace);
}

SimplexResult fit_model(const ModelOps& model, const FitData& data, const Vector& guesses,
                        const SimplexOptions& options, SimplexObserver* observer) {
  std::array<bool, MAXPAR> fixed{};
  // A guess of -2 holds its parameter, while 0 leaves it free.
  for (int J = 0; J < model.NP; ++J) fixed[J] = guesses[J] < 0;
  FitWork work;
  Vector X = guesses;
  // X may be changed here, and the search starts from the changed values.
  const Evaluation start = model.error(X, data, work, nullptr);  // reflects the held guesses
  if (!start.status.ok()) {
    SimplexResult r;
    r.end = SearchEnd::ObjectiveNotFinite;
    r.best = X;
    r.status = start.status;
    return r;
  }
  auto f = [&](Vector& V) { return model.error(V, data, work, nullptr); };
  return simplex(f, X, model.NP, fixed, options, observer);
}

}  // namespace kin
