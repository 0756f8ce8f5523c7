/*
 * Minimises an objective with a simplex of NP + 1 vertices. Each pass reflects the worst vertex
 * through the centroid of the others, then expands, contracts or accepts the point; when
 * contraction fails too, the simplex is rescaled towards its best vertex and evaluated afresh. The
 * moves share the indices of the best, worst and next-worst vertices, and the Step they return
 * tells the main loop whether the centroid must be renewed. The observer sees the progress and can
 * stop the search at a rescale.
 */
#include "kinetics/fit/simplex.hpp"

#include <cmath>

namespace kin {

double relative_spread(double best, double worst) {
  // Division by a best value of 0 is avoided: the spread is 0 if the worst is 0 as well, otherwise
  // infinite. In the ordinary case, 2 and 2.5 give 0.25.
  if (best == 0) return worst == 0 ? 0.0 : INFINITY;
  const double spread = std::fabs(best - worst) / best;
  // Values beyond the range give no measure: never converged, and asterisks on the line.
  return std::isnan(spread) ? INFINITY : spread;
}

// Names the first field that fails its test, in the order below. The tests are written as negated
// conditions so that NaN, which fails every ordered comparison, is rejected too.
std::string SimplexOptions::invalid_field() const {
  auto finite = [](double v) { return std::isfinite(v); };
  if (!(tolerance > 0 && finite(tolerance))) return "tolerance";
  if (!(absolute_floor >= 0 && finite(absolute_floor))) return "absolute_floor";
  if (max_evaluations < 0) return "max_evaluations";
  if (!(finite(step_factor) && step_factor != 1)) return "step_factor";
  if (!(zero_threshold >= 0 && finite(zero_threshold))) return "zero_threshold";
  if (!(zero_step != 0 && finite(zero_step))) return "zero_step";
  if (!(reflect_centroid > 0 && finite(reflect_centroid))) return "reflect_centroid";
  if (!(reflect_worst > 0 && finite(reflect_worst))) return "reflect_worst";
  if (!(expand_trial > 0 && finite(expand_trial))) return "expand_trial";
  if (!(expand_centroid > 0 && finite(expand_centroid))) return "expand_centroid";
  if (!(contract_centroid > 0 && finite(contract_centroid))) return "contract_centroid";
  if (!(contract_worst > 0 && finite(contract_worst))) return "contract_worst";
  if (!finite(default_scale)) return "default_scale";
  return "";
}

const char* search_end_name(SearchEnd end) {
  switch (end) {
    case SearchEnd::Converged: return "converged";
    case SearchEnd::EvaluationLimit: return "evaluation limit";
    case SearchEnd::StoppedByCaller: return "stopped by caller";
    case SearchEnd::ObjectiveNotFinite: return "objective not finite";
  }
  return "?";
}

namespace {

// A search that does nothing visible; the search then takes the default scale.
SimplexObserver& silent_observer() {
  static SimplexObserver silent;
  return silent;
}

class Search {
 public:
  Search(const Objective& f, int NP, const SimplexOptions& o, SimplexObserver& obs)
      : objective_(f), options_(o), observer_(obs), NP_(NP), vertex_count_(NP + 1) {}

  SearchEnd run(const Vector& start, const std::array<bool, MAXPAR>& fixed) {
    initial_simplex(start, fixed);
    while (true) {
      if (!evaluate_all()) return SearchEnd::ObjectiveNotFinite;
      order();
      // The iteration cycle; it leaves only through the end of the search or a rescale.
      while (true) {
        observer_.iteration(evaluations_, simplexes_, NP_, vertices_[best_], values_[best_]);
        // The limit is tested only here, so an iteration under way finishes first and the count
        // can pass the limit. With a limit of 0 the search still evaluates the whole initial
        // simplex.
        if (evaluations_ > options_.max_evaluations) {
          observer_.limit_exceeded();
          return SearchEnd::EvaluationLimit;
        }
        observer_.spread(options_.tolerance * 100, 100 * relative_spread(values_[best_], values_[worst_]));
        if (converged()) {
          observer_.converged(NP_, vertices_[best_]);
          return SearchEnd::Converged;
        }
        const Step next = reflect();
        if (next == Step::Failed) return SearchEnd::ObjectiveNotFinite;
        if (next == Step::Rescale) {
          if (!rescale()) return SearchEnd::StoppedByCaller;
          break;  // evaluate all vertices again
        }
        if (next == Step::Order) order();
      }
    }
  }

  SimplexResult result(SearchEnd end) const {
    return {end, evaluations_, simplexes_, vertices_[best_], values_[best_], status_};
  }

 private:
  // Head keeps the current ordering and centroid, Order renews them, Rescale shrinks the simplex,
  // and Failed ends the search.
  enum class Step { Head, Order, Rescale, Failed };

  // The objective at X; false when it gave no usable value (the search then ends).
  bool eval(Vector& X, double& value) {
    const Evaluation e = objective_(X);
    // A failed evaluation is counted as well, but leaves value unset.
    ++evaluations_;
    if (!e.status.ok() || (options_.stop_when_not_finite && !std::isfinite(e.value))) {
      status_ = e.status;
      return false;
    }
    value = e.value;
    return true;
  }

  void initial_simplex(const Vector& X, const std::array<bool, MAXPAR>& fixed) {
    for (int J = 0; J < NP_; ++J) vertices_[0][J] = X[J];
    for (int I = 1; I < vertex_count_; ++I) {
      for (int J = 0; J < NP_; ++J) vertices_[I][J] = X[J];
      const int K = I - 1;
      vertices_[I][K] = options_.step_factor * X[K];
      // Vertices that agree in a coordinate keep it through a move if the reflection and expansion
      // coefficients each differ by 1 and the contraction ones add up to 1.
      if (fixed[K]) vertices_[I][K] = X[K];
      // Multiplying a start near zero would hardly move it, so it takes an absolute value instead.
      if (std::fabs(X[K]) < options_.zero_threshold) vertices_[I][K] = options_.zero_step;
    }
  }

  bool evaluate_all() {
    best_ = 0;
    worst_ = 0;
    for (int I = 0; I < vertex_count_; ++I) {
      Vector X = vertices_[I];  // the vertex keeps its signs; the objective sees their magnitudes
      if (!eval(X, values_[I])) return false;
      // Strict comparisons keep the first vertex on a tie; if all values are equal, best_ and
      // worst_ are both 0.
      if (values_[I] < values_[best_]) best_ = I;
      if (values_[I] > values_[worst_]) worst_ = I;
    }
    observer_.initial_simplex(NP_, vertices_.data(), values_.data());
    return true;
  }

  // Needs best_ and worst_ to be right already; it finds the next-worst vertex and the centroid
  // from them.
  void order() {
    next_worst_ = best_;
    for (int I = 0; I < vertex_count_; ++I)
      if (I != worst_ && values_[I] >= values_[next_worst_]) next_worst_ = I;
    for (int J = 0; J < NP_; ++J) {
      // Starting from minus the worst coordinate cancels it in the full sum. For coordinates 1, 2
      // and 6 with 6 the worst, -6 + 9 = 3, and 3 / 2 = 1.5.
      double sum = -vertices_[worst_][J];
      for (int I = 0; I < vertex_count_; ++I) sum += vertices_[I][J];
      centroid_[J] = sum / NP_;
    }
  }

  bool converged() const {
    // The second test looks at the latest trial, not the best vertex. Before any trial that value
    // is 1, so a floor above 1 ends the search at once.
    return options_.tolerance > relative_spread(values_[best_], values_[worst_]) ||
           trial_value_ < options_.absolute_floor;
  }

  // With coefficients 2 and 1, a centroid of 1.5 and a worst coordinate of 6 give a trial at 3 - 6
  // = -3.
  Step reflect() {
    for (int J = 0; J < NP_; ++J)
      trial_[J] = options_.reflect_centroid * centroid_[J] - options_.reflect_worst * vertices_[worst_][J];
    // The objective gets trial_ itself, not a copy, so a change it makes to the point is carried
    // into the simplex.
    if (!eval(trial_, trial_value_)) return Step::Failed;
    observer_.trial(TrialKind::Reflection, NP_, trial_value_, trial_);
    if (trial_value_ < values_[best_]) return expand();
    // A trial that only equals the worst value counts as no gain and is contracted.
    if (trial_value_ >= values_[worst_]) return contract();
    return replace();
  }

  Step replace() {
    vertices_[worst_] = trial_;
    ++simplexes_;
    values_[worst_] = trial_value_;
    // Still the worst: the other vertices have not moved, so the centroid holds. With values 1, 4
    // and 9, a trial of 6 stays the worst, while a trial of 3 makes the vertex at 4 the worst.
    if (trial_value_ > values_[next_worst_]) return Step::Head;
    worst_ = next_worst_;
    return Step::Order;
  }

  // Also reached from contract(), where trial_ is the contraction point. The centroid is still the
  // one that trial was built from.
  Step expand() {
    // The worst vertex gives way to a point better than the best: that place becomes the
    // best, and the next-worst vertex the worst.
    best_ = worst_;
    worst_ = next_worst_;
    Vector X{};
    for (int J = 0; J < NP_; ++J)
      X[J] = options_.expand_trial * trial_[J] - options_.expand_centroid * centroid_[J];
    double expansion_value = 0;
    if (!eval(X, expansion_value)) return Step::Failed;
    if (expansion_value < trial_value_) {
      vertices_[best_] = X;
      observer_.trial(TrialKind::Expansion, NP_, expansion_value, X);
      values_[best_] = expansion_value;
    } else {
      vertices_[best_] = trial_;
      values_[best_] = trial_value_;
    }
    ++simplexes_;
    return Step::Order;
  }

  // Overwrites the reflection point in trial_; the new point lies between centroid and worst
  // vertex when the two positive coefficients add up to 1.
  Step contract() {
    for (int J = 0; J < NP_; ++J)
      trial_[J] = options_.contract_centroid * centroid_[J] + options_.contract_worst * vertices_[worst_][J];
    if (!eval(trial_, trial_value_)) return Step::Failed;
    observer_.trial(TrialKind::Contraction, NP_, trial_value_, trial_);
    if (trial_value_ < values_[best_]) return expand();
    if (trial_value_ < values_[worst_]) return replace();
    return Step::Rescale;
  }

  // Returns false when the observer stops the search with a scale of 0.
  bool rescale() {
    const double scale = observer_.scale(options_.default_scale);
    if (scale == 0) return false;
    // With a scale of 0.5, a coordinate of 6 moves to 4 when the best has 2. The best vertex
    // itself stays put, so the order of the loop does not matter. The stored values no longer
    // match the moved vertices, hence the full evaluation that follows.
    for (int I = 0; I < vertex_count_; ++I)
      for (int J = 0; J < NP_; ++J)
        vertices_[I][J] = vertices_[I][J] + (vertices_[best_][J] - vertices_[I][J]) * scale;
    return true;
  }

  // These references must outlive the search; simplex() keeps the Search within its own call.
  const Objective& objective_;
  const SimplexOptions& options_;
  SimplexObserver& observer_;
  const int NP_;
  const int vertex_count_;
  std::array<Vector, MAXPAR + 1> vertices_{};
  std::array<double, MAXPAR + 1> values_{};  // the objective at each vertex
  Vector centroid_{};                        // of all vertices but the worst
  Vector trial_{};                           // the reflection or contraction point
  double trial_value_ = 1.0;                 // the objective there; 1 before the first trial
  int evaluations_ = 0;
  int simplexes_ = 1;
  int best_ = 0, worst_ = 0, next_worst_ = 0;
  ObjectiveStatus status_;
};

}  // namespace

SimplexResult simplex(const Objective& f, const Vector& start, int NP, const std::array<bool, MAXPAR>& fixed,
                      const SimplexOptions& options, SimplexObserver* observer) {
  Search search(f, NP, options, observer ? *observer : silent_observer());
  return search.result(search.run(start, fixed));
}

}  // namespace kin
