/*
 * Minimizes a function of NP parameters with a simplex of NP + 1 vertices, replacing the worst one
 * by better trial points. All vertices are evaluated first; each cycle then tests the limit and
 * convergence and tries a reflection, which can lead to an expansion or a contraction. These steps
 * share the vertex indices and the centroid, so order() must run again when HI_ moves to another
 * vertex. A failed contraction asks the observer for a scale, and the rescaled simplex is
 * evaluated afresh.
 */
#include "core/fit/simplex.hpp"

#include <cmath>

namespace kin {

// A fraction of the lower value: 2 and 2.5 give 0.25. A zero elo is handled apart because it
// cannot be the divisor.
double relative_spread(double elo, double ehi) {
  if (elo == 0) return ehi == 0 ? 0.0 : INFINITY;
  const double spread = std::fabs(elo - ehi) / elo;
  // Values beyond the range give no measure: never converged, and asterisks on the line.
  return std::isnan(spread) ? INFINITY : spread;
}

// Gives the first field outside its range, or an empty string. The negated comparisons and the
// finite test make a NaN count as invalid.
std::string SimplexOptions::invalid_field() const {
  auto finite = [](double v) { return std::isfinite(v); };
  if (!(tolerance > 0 && finite(tolerance))) return "tolerance";
  if (!(absolute_floor >= 0 && finite(absolute_floor))) return "absolute_floor";
  if (max_evaluations < 0) return "max_evaluations";
  // A factor of 1 would leave the stepped vertex on the start point, giving the simplex no extent
  // in that parameter.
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
  // Static, so the reference kept by Search stays valid after the return.
  static SimplexObserver silent;
  return silent;
}

class Search {
 public:
  Search(const Objective& f, int NP, const SimplexOptions& o, SimplexObserver& obs)
      : f_(f), o_(o), obs_(obs), NP_(NP), NV_(NP + 1) {}

  SearchEnd run(const Vector& start, const std::array<bool, MAXPAR>& fixed) {
    initial_simplex(start, fixed);
    while (true) {
      if (!evaluate_all()) return SearchEnd::ObjectiveNotFinite;
      order();
      // The iteration cycle; it leaves only through the end of the search or a rescale.
      while (true) {
        obs_.iteration(evaluations_, simplexes_, NP_, P_[LO_], E_[LO_]);
        // Tested once per cycle, and a cycle can take three evaluations (reflection, contraction,
        // expansion): with a limit of 100 and no rescale, the count can reach 103.
        if (evaluations_ > o_.max_evaluations) {
          obs_.limit_exceeded();
          return SearchEnd::EvaluationLimit;
        }
        obs_.spread(o_.tolerance * 100, 100 * relative_spread(E_[LO_], E_[HI_]));
        if (converged()) {
          obs_.converged(NP_, P_[LO_]);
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
    return {end, evaluations_, simplexes_, P_[LO_], E_[LO_], status_};
  }

 private:
  // Head keeps the current indices and centroid, Order recomputes them, Rescale needs all vertices
  // evaluated again, and Failed ends the search.
  enum class Step { Head, Order, Rescale, Failed };

  // The objective at X; false when it gave no usable value (the search then ends).
  bool eval(Vector& X, double& value) {
    const Evaluation e = f_(X);
    ++evaluations_;
    if (!e.status.ok() || (o_.stop_when_not_finite && !std::isfinite(e.value))) {
      status_ = e.status;
      return false;
    }
    value = e.value;
    return true;
  }

  void initial_simplex(const Vector& X, const std::array<bool, MAXPAR>& fixed) {
    for (int J = 0; J < NP_; ++J) P_[0][J] = X[J];
    for (int I = 1; I < NV_; ++I) {
      for (int J = 0; J < NP_; ++J) P_[I][J] = X[J];
      const int K = I - 1;
      P_[I][K] = o_.step_factor * X[K];
      if (fixed[K]) P_[I][K] = X[K];
      if (std::fabs(X[K]) < o_.zero_threshold) P_[I][K] = o_.zero_step;
    }
  }

  bool evaluate_all() {
    LO_ = 0;
    HI_ = 0;
    for (int I = 0; I < NV_; ++I) {
      Vector X = P_[I];  // the vertex keeps its signs; the objective sees their magnitudes
      if (!eval(X, E_[I])) return false;
      if (E_[I] < E_[LO_]) LO_ = I;
      if (E_[I] > E_[HI_]) HI_ = I;
    }
    obs_.initial_simplex(NP_, P_.data(), E_.data());
    return true;
  }

  void order() {
    // NH_ becomes the highest vertex other than HI_. When all values are equal, LO_ and HI_
    // coincide, and the >= below still moves NH_ to a different vertex.
    NH_ = LO_;
    for (int I = 0; I < NV_; ++I)
      if (I != HI_ && E_[I] >= E_[NH_]) NH_ = I;
    for (int J = 0; J < NP_; ++J) {
      // Starting from minus the worst vertex cancels it in the full sum, leaving NP_ vertices to
      // average.
      double sum = -P_[HI_][J];
      for (int I = 0; I < NV_; ++I) sum += P_[I][J];
      XC_[J] = sum / NP_;
    }
  }

  // ER_ is the latest reflection or contraction value, 1.0 before the first trial. An infinite
  // spread cannot pass the first test.
  bool converged() const { return o_.tolerance > relative_spread(E_[LO_], E_[HI_]) || ER_ < o_.absolute_floor; }

  // Mirrors the worst vertex through the centroid: with coefficients 2 and 1, centroid 3 and worst
  // 1 give 5. The value then selects expansion, contraction or plain replacement.
  Step reflect() {
    for (int J = 0; J < NP_; ++J) XR_[J] = o_.reflect_centroid * XC_[J] - o_.reflect_worst * P_[HI_][J];
    if (!eval(XR_, ER_)) return Step::Failed;
    obs_.trial(TrialKind::Reflection, NP_, ER_, XR_);
    if (ER_ < E_[LO_]) return expand();
    if (ER_ >= E_[HI_]) return contract();
    return replace();
  }

  Step replace() {
    P_[HI_] = XR_;
    ++simplexes_;
    E_[HI_] = ER_;
    // The new vertex is still the worst, so the centroid, which leaves it out, remains valid.
    if (ER_ > E_[NH_]) return Step::Head;
    HI_ = NH_;
    return Step::Order;
  }

  // Entered with XR_ better than the best vertex, from a reflection or a contraction. The better
  // of XR_ and the point farther out takes the worst vertex's slot, and the former second worst
  // becomes the worst.
  Step expand() {
    LO_ = HI_;
    HI_ = NH_;
    Vector X{};
    for (int J = 0; J < NP_; ++J) X[J] = o_.expand_trial * XR_[J] - o_.expand_centroid * XC_[J];
    double EE = 0;
    if (!eval(X, EE)) return Step::Failed;
    if (EE < ER_) {
      P_[LO_] = X;
      obs_.trial(TrialKind::Expansion, NP_, EE, X);
      E_[LO_] = EE;
    } else {
      P_[LO_] = XR_;
      E_[LO_] = ER_;
    }
    ++simplexes_;
    return Step::Order;
  }

  // Overwrites XR_ and ER_ with a point between centroid and worst vertex when the coefficients
  // are fractions adding to 1. A value equal to the worst counts as failure.
  Step contract() {
    for (int J = 0; J < NP_; ++J) XR_[J] = o_.contract_centroid * XC_[J] + o_.contract_worst * P_[HI_][J];
    if (!eval(XR_, ER_)) return Step::Failed;
    obs_.trial(TrialKind::Contraction, NP_, ER_, XR_);
    if (ER_ < E_[LO_]) return expand();
    if (ER_ < E_[HI_]) return replace();
    return Step::Rescale;
  }

  // Returns false when the observer stops the search with a scale of 0.
  bool rescale() {
    // The scale is the fraction of the way to the best vertex: with best 4 and vertex 10, 0.5
    // gives 7 and -1 gives 16. The values in E_ are stale afterwards.
    const double SCALE = obs_.scale(o_.default_scale);
    if (SCALE == 0) return false;
    for (int I = 0; I < NV_; ++I)
      for (int J = 0; J < NP_; ++J) P_[I][J] = P_[I][J] + (P_[LO_][J] - P_[I][J]) * SCALE;
    return true;
  }

  const Objective& f_;
  const SimplexOptions& o_;
  SimplexObserver& obs_;
  const int NP_;
  const int NV_;
  std::array<Vector, MAXPAR + 1> P_{};  // the vertices
  // E_[I] belongs to P_[I]; both must change together.
  std::array<double, MAXPAR + 1> E_{};  // their values
  Vector XC_{};                         // centroid of all vertices but the worst
  Vector XR_{};                         // the reflection or contraction trial point
  double ER_ = 1.0;                     // its value
  int evaluations_ = 0;
  // Counts the initial simplex and each replaced vertex; a rescale adds nothing.
  int simplexes_ = 1;
  int LO_ = 0, HI_ = 0, NH_ = 0;
  ObjectiveStatus status_;
};

}  // namespace

SimplexResult simplex(const Objective& f, const Vector& start, int NP, const std::array<bool, MAXPAR>& fixed,
                      const SimplexOptions& options, SimplexObserver* observer) {
  Search search(f, NP, options, observer ? *observer : silent_observer());
  return search.result(search.run(start, fixed));
}

}  // namespace kin
