#pragma once
// What the programs show of a fit while it runs: the root-search trace lines, the
// simplex's progress and its scale dialogue, and the stop when a root search fails.

#include "console/console.hpp"
#include "kinetics/objective/objective.hpp"
#include "kinetics/fit/simplex.hpp"

namespace kin {

struct Variant;

// The root search's trace lines on the screen: a bracket line per bracketing step and
// the result line of each observation.
class ScreenRootTrace : public RootTrace {
 public:
  ScreenRootTrace(OutUnit& screen, const char* bracket_format, bool with_fy2)
      : screen_(screen), bracket_format_(bracket_format), with_fy2_(with_fy2) {}
  void observation(int I) override { I_ = I; }
  void bracket_line(int ITER, double S1, double S2, double FY2) override;
  void result_line(double FYNEW, double SNEW, double CHCK) override;

 private:
  OutUnit& screen_;
  const char* bracket_format_;
  bool with_fy2_;
  int I_ = 0;
};

// The non-convergence stop: the message as a pause, then the end of the run (status 1).
[[noreturn]] void stop_non_convergence(Console& con);

// ERROR of the program's model on a fit's data, with working storage of its own, traced on
// the screen with debug output on.
class RunObjective {
 public:
  RunObjective(const Variant& variant, const FitData& data, bool debug, Console& con);
  Evaluation operator()(Vector& X);
  // The value, or the run's non-convergence stop.
  double value(Vector& X);
  Objective function() {
    return [this](Vector& X) { return (*this)(X); };
  }
  RootTrace* trace() { return debug_ ? &trace_ : nullptr; }
  // RES, U, W and CALC of the latest evaluation, the evaluation count, the carried FY2.
  FitWork& work() { return work_; }

 private:
  const Variant& variant_;
  const FitData& data_;
  bool debug_;
  FitWork work_;
  Console& con_;
  ScreenRootTrace trace_;
};

// The search's progress lines and its scale dialogue.
class ScreenSearch : public SimplexObserver {
 public:
  // The trial vertices are shown with debug output on.
  ScreenSearch(const Variant& variant, bool debug, Console& con) : variant_(variant), debug_(debug), con_(con) {}
  void initial_simplex(int NP, const Vector* vertices, const double* values) override;
  void iteration(int evaluations, int simplexes, int NP, const Vector& best, double value) override;
  void limit_exceeded() override;
  void spread(double tolerance_pct, double spread_pct) override;
  void trial(TrialKind kind, int NP, double value, const Vector& x) override;
  void converged(int NP, const Vector& best) override;
  double scale(double suggested) override;

 private:
  const Variant& variant_;
  bool debug_;
  Console& con_;
};

}  // namespace kin
