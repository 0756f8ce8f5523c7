#pragma once
// A run state whose objective is a plain function of the parameter vector, so that the
// statistics routines can be driven over objectives whose crossings are known.

#include <algorithm>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/run_state.hpp"
#include "console/search_screen.hpp"
#include "kinetics/stats/confint.hpp"
#include "kinetics/stats/twenty.hpp"
#include "console/keyboard.hpp"
#include "kinetics/records/units.hpp"
#include "kinetics/laws/layouts.hpp"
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
  // The evaluation (1-based) that gives no value, as an unconverged root search of
  // observation 7 would; 0: none.
  static inline std::size_t fails_at = 0;

  static Evaluation error(Vector& X, const FitData& data, FitWork& work, RootTrace*) {
    ++work.NCOUNT;
    calls.push_back(X);
    if (calls.size() > 200000) throw std::runtime_error("the search does not end");
    if (calls.size() == fails_at) return {0, {7}};
    return {value(X, data, work), {}};
  }
};

// VARSO's layout with the fake objective of NP parameters.
inline DataFileLayout fake_layout(int NP) {
  DataFileLayout l = VARSO_FILE;
  l.model = ModelOps{NP, &FakeObjective::error, "", false};
  return l;
}

// VARSO's tables on that layout.
inline Variant fake_variant(const DataFileLayout& layout) {
  const Variant& o = VARSO;
  Variant v{layout, o.banner_word, {}, o.title, o.menu, o.report_title, o.report_settings, o.regime_note};
  std::copy(std::begin(o.banner_lines), std::end(o.banner_lines), v.banner_lines);
  return v;
}

struct Harness {
  Harness(int NP, int NOBS, Vector X, std::function<double(const Vector&, const FitData&, FitWork&)> f,
          int IDEBUG = 0)
      : layout(fake_layout(NP)), variant(fake_variant(layout)), run(variant), idebug(IDEBUG), objective(variant, run.fit, IDEBUG == 1, con) {
    FakeObjective::value = std::move(f);
    FakeObjective::calls.clear();
    FakeObjective::fails_at = 0;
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
    return CONFINT(fit, [this](Vector& X) { return variant.file.model.error(X, run.fit, work, nullptr); }, festim,
                   report, screen, options);
  }
  ObjectiveStatus twenty() { return TWENTY(variant.file.model, run.fit, work, run.X, run.TFAC, nullptr, report); }
  DataFileLayout layout;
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
