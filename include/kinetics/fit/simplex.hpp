#pragma once
// The simplex search: reflection, expansion and contraction with fixed coefficients, a
// relative convergence test on the spread of the simplex and an evaluation limit. When a
// contraction fails, the observer chooses a scale that shrinks or expands the simplex
// toward its best vertex, or stops the search. The search itself does no input or output.

#include <functional>
#include <string>

#include "kinetics/objective/objective.hpp"

namespace kin {

// The objective as the search sees it: it may change the vector (negative parameters are
// reflected) and the search keeps the changed vector.
using Objective = std::function<Evaluation(Vector& X)>;

struct SimplexOptions {
  double tolerance = TOL;            // relative spread of the vertex values that converges
  double absolute_floor = ABS_FLOOR;  // a trial value below it converges too
  int max_evaluations = MAXCNT;      // the search ends once it has made more than these
  // The initial simplex: each free parameter in turn times step_factor; a parameter whose
  // magnitude is below zero_threshold steps to zero_step instead.
  double step_factor = STEP_FACTOR;
  double zero_threshold = ZERO_THRESHOLD;
  double zero_step = ZERO_STEP;
  // Trial points: reflection = reflect_centroid * centroid - reflect_worst * worst,
  // expansion = expand_trial * reflection - expand_centroid * centroid,
  // contraction = contract_centroid * centroid + contract_worst * worst.
  double reflect_centroid = REFLECT_C, reflect_worst = REFLECT_H;
  double expand_trial = EXPAND_R, expand_centroid = EXPAND_C;
  double contract_centroid = CONTRACT_C, contract_worst = CONTRACT_H;
  // The scale a search without an observer applies when a contraction fails.
  double default_scale = 0.5;
  // The programs carry on past infinite values (the tolerance line shows asterisks);
  // a caller may end the search at the first value that is not finite instead.
  bool stop_when_not_finite = false;

  // The name of the first field that cannot drive a search, or empty when all can.
  std::string invalid_field() const;
};

enum class SearchEnd {
  Converged,           // the error criterion is satisfied
  EvaluationLimit,     // more than max_evaluations made
  StoppedByCaller,     // the observer answered a scale of 0
  ObjectiveNotFinite,  // the objective gave no value (a root search did not converge) or,
                       // with stop_when_not_finite, a value that is not finite
};

const char* search_end_name(SearchEnd end);  // "converged", "evaluation limit", ...

struct SimplexResult {
  SearchEnd end = SearchEnd::Converged;
  int evaluations = 0;  // objective evaluations made by the search
  int simplexes = 1;    // simplexes formed
  Vector best{};        // the best vertex
  double value = 0.0;   // the objective at it
  ObjectiveStatus status;  // of the evaluation that ended the search as ObjectiveNotFinite
};

enum class TrialKind { Reflection, Expansion, Contraction };

// What the search shows while it runs; every member has a silent default.
class SimplexObserver {
 public:
  virtual ~SimplexObserver() = default;
  // The vertices and their values, each time the whole simplex has been evaluated.
  virtual void initial_simplex(int /*NP*/, const Vector* /*vertices*/, const double* /*values*/) {}
  // The head of each iteration: evaluations and simplexes so far, the best vertex.
  virtual void iteration(int /*evaluations*/, int /*simplexes*/, int /*NP*/, const Vector& /*best*/,
                         double /*value*/) {}
  virtual void limit_exceeded() {}
  // The tolerance and the current relative spread, both in percent.
  virtual void spread(double /*tolerance_pct*/, double /*spread_pct*/) {}
  // An accepted expansion, or a reflection or contraction trial point.
  virtual void trial(TrialKind /*kind*/, int /*NP*/, double /*value*/, const Vector& /*x*/) {}
  virtual void converged(int /*NP*/, const Vector& /*best*/) {}
  // A contraction failed: the scale toward the best vertex (<0 expands, >0 shrinks, 0 stops).
  virtual double scale(double suggested) { return suggested; }
};

// Runs the search from `start` over the first NP parameters; those with fixed[J] get no
// step in the initial simplex. Without an observer the search is silent.
SimplexResult simplex(const Objective& f, const Vector& start, int NP, const std::array<bool, MAXPAR>& fixed,
                      const SimplexOptions& options = {}, SimplexObserver* observer = nullptr);

// The relative spread |best - worst| / best of the vertex values, for the convergence
// test. With a best value of 0 the spread is 0 when the worst is 0 too and unbounded
// otherwise; it is unbounded too when the values are infinite.
double relative_spread(double best, double worst);

}  // namespace kin
