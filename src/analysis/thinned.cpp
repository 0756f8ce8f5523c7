/*
 * Builds a reduced copy of a problem, with its own slots and least-squares objective, from one
 * observation in THIN_STRIDE of each curve. Observations and weights are both picked by kept(),
 * which keeps them aligned.
 */
#include "kinetics/analysis/thinned.hpp"

namespace kin::analysis {

namespace {

// The observations kept: the last of every THIN_STRIDE.
bool kept(std::size_t i) { return i % THIN_STRIDE == THIN_STRIDE - 1; }

Problem thinned(const Problem& problem) {
  Problem out = problem;
  out.weighting = Weighting::none;  // any weights are the held ones, passed on with the part
  for (Curve& c : out.curves) {
    std::vector<double> t, v;
    for (std::size_t i = 0; i < c.t.size(); ++i)
      if (kept(i)) {
        t.push_back(c.t[i]);
        v.push_back(c.c[i]);
      }
    c.t = std::move(t);
    c.c = std::move(v);
  }
  return out;
}

std::vector<double> thinned_weights(const Problem& problem, const std::vector<double>& weights) {
  std::vector<double> out;
  if (weights.empty()) return out;
  // at runs on through all curves, skipped observations included, while i restarts with each
  // curve.
  std::size_t at = 0;
  for (const Curve& c : problem.curves)
    for (std::size_t i = 0; i < c.t.size(); ++i, ++at)
      if (kept(i)) out.push_back(at < weights.size() ? weights[at] : 1.0);
  return out;
}

}  // namespace

// Members are initialised in declaration order, so problem_ must be declared before slots_, and f_
// after the other three.
ThinnedObjective::ThinnedObjective(const Problem& problem, const std::vector<double>& weights)
    : problem_(thinned(problem)), weights_(thinned_weights(problem, weights)), slots_(make_slots(problem_)),
      f_(weights_.empty() ? LeastSquares(problem_, slots_) : LeastSquares(problem_, slots_, weights_)) {}

std::unique_ptr<ThinnedObjective> thinned_objective(const Problem& problem, const std::vector<double>& weights) {
  // thinned() drops the weighting, so bisquare needs held weights to carry over.
  if (problem.weighting == Weighting::bisquare && weights.empty()) return nullptr;
  for (const Curve& c : problem.curves)
    if (c.t.size() < 2 * static_cast<std::size_t>(THIN_STRIDE)) return nullptr;
  return std::make_unique<ThinnedObjective>(problem, weights);
}

}  // namespace kin::analysis
