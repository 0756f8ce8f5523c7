#pragma once
// A run state whose objective is a plain function of the parameter vector, so that the
// statistics routines can be driven over objectives whose crossings are known.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/run_state.hpp"
#include "console/search_screen.hpp"
#include "kinetics/stats/confint.hpp"
#include "kinetics/stats/twenty.hpp"
#include "console/keyboard.hpp"
#include "kinetics/records/units.hpp"
#include "variants.hpp"

namespace kin::test {

// Joins records with the record end the units write.
inline std::string records(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

struct FakeObjective {
  // The objective of a vector; `data` and `work` give access to DATA and CALC for the curve table.
  static inline std::function<double(const Vector&, const FitData&, FitWork&)> value;
  static inline std::vector<Vector> calls;  // every vector evaluated, in order

  static Evaluation error(Vector& X, const FitData& data, FitWork& work, RootTrace*) {
    ++work.NCOUNT;
    calls.push_back(X);
    if (calls.size() > 200000) throw std::runtime_error("the search does not end");
    return {value(X, data, work), {}};
  }
};

inline Variant fake_variant(int NP) {
  Variant v = VARSO;
  v.model = ModelOps{NP, &FakeObjective::error, "", false};
  return v;
}

struct Harness {
  Harness(int NP, int NOBS, Vector X, std::function<double(const Vector&, const FitData&, FitWork&)> f,
          int IDEBUG = 0)
      : variant(fake_variant(NP)), run(variant), idebug(IDEBUG), objective(variant, run.fit, IDEBUG == 1, con) {
    FakeObjective::value = std::move(f);
    FakeObjective::calls.clear();
    run.settings.NP = NP;
    run.X = X;
    run.fit.NOBS = NOBS;
    run.fit.NVAR = 2;
    run.debug = IDEBUG == 1;
  }
  Harness(const Harness&) = delete;  // the run and the console refer to the members
  Harness& operator=(const Harness&) = delete;

  ObjectiveStatus confint(const ConfintOptions& options = {}) {
    FestimState festim;
    const IntervalFit fit{run.settings.NP, run.X, run.fixed(), run.fit.NOBS, idebug};
    return CONFINT(fit, [this](Vector& X) { return variant.model.error(X, run.fit, work, nullptr); }, festim,
                   report, screen, options);
  }
  ObjectiveStatus twenty() { return TWENTY(variant.model, run.fit, work, run.X, run.TFAC, nullptr, report); }
  Variant variant;
  RunState run;
  int idebug;
  StringLineSource source{""};
  BufferUnit screen;
  Keyboard keyboard{source, screen};
  Console con{screen, keyboard};
  BufferUnit report;
  RunObjective objective;  // the run's objective, whose working storage the routines fill
  FitWork& work = objective.work();
};

}  // namespace kin::test
