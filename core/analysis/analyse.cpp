// The analysis of a problem: not yet built beyond its interface.

#include "core/analysis/analysis.hpp"
#include "core/analysis/curve_eval.hpp"

namespace kin::analysis {

Result analyse(const Problem&, const Options&) {
  Result r;
  r.termination = Termination::failed;
  r.message = "the analysis is not implemented yet";
  return r;
}

// The model must be an element of models(), since its index is found from its address.
std::vector<double> concentrations(const ModelInfo& model, std::span<const double> parameters,
                                   double s0, double second, std::span<const double> t) {
  std::vector<double> S(t.size(), s0);
  double p[MAX_NP] = {};
  // Copied because the laws read a bare pointer without a length: a two-parameter model leaves the
  // remaining slots 0.
  for (std::size_t j = 0; j < parameters.size() && j < MAX_NP; ++j) p[j] = parameters[j];
  evaluate_curve(model_index(model), p, s0, second, t, {}, S.data(), nullptr);
  return S;
}

}  // namespace kin::analysis
