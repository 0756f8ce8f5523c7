/*
 * Runs a single-curve problem through the fixed-array simplex fit and translates the outcome into
 * the analysis types. The curve is copied into a FitData and the guesses into a sign-coded vector,
 * which go together to fit_model; its best point, objective value and end reason become the
 * ProgramsResult. Problems that this route cannot take give nullopt before any fitting.
 */
#include "kinetics/analysis/programs.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "kinetics/datafile/layout.hpp"
#include "kinetics/analysis/starts.hpp"
#include "kinetics/fit/fit.hpp"

namespace kin::analysis {

namespace {

Termination termination_of(SearchEnd end) {
  switch (end) {
    case SearchEnd::Converged: return Termination::converged;
    case SearchEnd::EvaluationLimit: return Termination::iteration_limit;
    default: return Termination::failed;
  }
}

}  // namespace

std::unique_ptr<FitData> programs_data(const Curve& c, Weighting weighting) {
  auto fs = std::make_unique<FitData>();
  fs->S0 = c.s0;
  fs->C2 = c.second;
  fs->NVAR = 2;
  // Points past MAXOBS are dropped here, which keeps the loop inside DATA; programs_result turns
  // such curves away beforehand, so its fits use every point.
  fs->NOBS = static_cast<int>(std::min<std::size_t>(c.t.size(), MAXOBS));
  for (int i = 0; i < fs->NOBS; ++i) {
    fs->DATA[i][0] = c.t[i];
    fs->DATA[i][1] = c.c[i];
  }
  fs->weighted = weighting == Weighting::bisquare;
  return fs;
}

std::optional<ProgramsResult> programs_result(const Problem& problem, const std::vector<double>& start) {
  if (problem.curves.size() != 1 || !problem.model->layout) return std::nullopt;
  const Curve& c = problem.curves[0];
  const int np = static_cast<int>(problem.model->parameters.size());
  if (c.t.empty() || c.t.size() > static_cast<std::size_t>(MAXOBS)) return std::nullopt;
  // The programs' guesses: the given start, else the first start the data suggest; a
  // held parameter enters at its held value negated, as a data file marks it.
  std::vector<double> guess = start;
  // A start with too few values is replaced whole, not padded: two values for three parameters are
  // both discarded.
  if (static_cast<int>(guess.size()) < np) {
    const auto derived = data_starts(*problem.model, c);
    if (derived.empty()) return std::nullopt;
    guess = derived.front();
  }
  Vector X{};
  for (int j = 0; j < np; ++j) {
    const bool fixed = j < static_cast<int>(problem.fixed.size()) && problem.fixed[j];
    const double held = j < static_cast<int>(problem.held.size()) ? problem.held[j] : std::fabs(guess[j]);
    // The sign carries the fixed flag, so free guesses lose theirs: a free -3 enters as 3, a
    // parameter held at 2.5 as -2.5.
    X[j] = fixed ? -held : std::fabs(guess[j]);
  }
  const auto fs = programs_data(c, problem.weighting);
  const SimplexResult sr = fit_model(problem.model->layout->model, *fs, X, SimplexOptions{});
  ProgramsResult pr;
  pr.parameters.assign(sr.best.begin(), sr.best.begin() + np);
  pr.rss = sr.value;
  pr.termination = termination_of(sr.end);
  // A non-finite sum of squares overrides even a converged end.
  if (!std::isfinite(pr.rss)) pr.termination = Termination::failed;
  return pr;
}

}  // namespace kin::analysis
