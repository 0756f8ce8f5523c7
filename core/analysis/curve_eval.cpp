/*
 * Turns a model number into a rate law type once per curve, then fills the concentrations, and the
 * derivatives when asked, in one loop specialised for that law.
 */
#include "core/analysis/curve_eval.hpp"

namespace kin::analysis {

namespace {

template <class M>
void evaluate(const double* p, double s0, double second, std::span<const double> t,
              std::span<const double> c, double* S, double* dS) {
  const Law<M> law(p, s0, second);
  const std::size_t n = t.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double start = c.empty() ? s0 : c[i];
    if (!dS) {
      // Negated so that a NaN time also gives s0.
      S[i] = (law.frozen || !(t[i] > 0)) ? s0 : law.S(t[i], start);
      continue;
    }
    const Point pt = solve(law, t[i], start);
    S[i] = pt.S;
    for (int j = 0; j < MAX_NP; ++j) dS[i * MAX_NP + j] = pt.dS[j];
  }
}

}  // namespace

// Pointer subtraction, so a copy of a table entry would give a meaningless index.
int model_index(const ModelInfo& model) { return static_cast<int>(&model - models().data()); }

void evaluate_curve(int model, const double* p, double s0, double second, std::span<const double> t,
                    std::span<const double> c, double* S, double* dS) {
  // The case numbers follow the row order of models(); reordering either alone would pair a model
  // with another's law.
  switch (model) {
    case 0: return evaluate<Varso>(p, s0, second, t, c, S, dS);
    case 1: return evaluate<Brelkan>(p, s0, second, t, c, S, dS);
    case 2: return evaluate<Querval>(p, s0, second, t, c, S, dS);
    case 3: return evaluate<Fadriel>(p, s0, second, t, c, S, dS);
    case 4: return evaluate<Pivraxen>(p, s0, second, t, c, S, dS);
    default: return evaluate<Solkar>(p, s0, second, t, c, S, dS);
  }
}

}  // namespace kin::analysis
