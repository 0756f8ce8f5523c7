// The simplex and the fit as library routines, with no console: exact recovery of chosen
// parameters from noise-free curves, every way a search ends, and the options' checks.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kinetics/fit/fit.hpp"
#include "kinetics/laws/enzyme.hpp"
#include "kinetics/laws/growth.hpp"

namespace kin {
namespace {

// Observations on the model's exact curve: for each concentration S the time at which FY
// vanishes, FY being affine in t.
template <class M>
FitData exact_curve(const Vector& X, double S0, double C2, const std::vector<double>& concentrations) {
  FitData fs;
  fs.S0 = S0;
  fs.C2 = C2;
  fs.NVAR = 2;
  const typename M::Coef c = M::prepare(X, S0, C2);
  for (double S : concentrations) {
    const double f0 = M::FY(c, S, 0.0), f1 = M::FY(c, S, 1.0);
    fs.DATA[fs.NOBS][0] = -f0 / (f1 - f0);
    fs.DATA[fs.NOBS][1] = S;
    ++fs.NOBS;
  }
  return fs;
}

struct Recovery {
  const char* name;
  ModelOps model;
  FitData data;
  Vector truth, guesses;
};

TEST(LibraryFit, RecoversTheParametersOfNoiseFreeCurves) {
  const std::vector<double> S = {90, 80, 70, 60, 50, 40, 30, 20, 10};
  const Recovery cases[] = {
      {"SOLKAR", model_ops<Solkar>(), exact_curve<Solkar>({20, 5}, 100, 0, S), {20, 5}, {10, 3}},
      {"QUERVAL", model_ops<Querval>(), exact_curve<Querval>({30, 20, 5}, 100, 10, S), {30, 20, 5}, {-30, 15, 4}},
      {"VARSO", model_ops<Varso>(), exact_curve<Varso>({5, 0.5, 0.2}, 100, 10, S), {5, 0.5, 0.2}, {4, -0.5, 0.25}},
  };
  for (Recovery c : cases) {
    const SimplexResult r = fit_model(c.model, c.data, c.guesses);
    EXPECT_EQ(r.end, SearchEnd::Converged) << c.name;
    EXPECT_GT(r.evaluations, 0) << c.name;
    for (int J = 0; J < c.model.NP; ++J) {
      EXPECT_NEAR(r.best[J], c.truth[J], 1e-2 * c.truth[J]) << c.name << " X(" << J + 1 << ")";
      // A held parameter gets no step of its own; the expansion's coefficients, which
      // differ from 1 in their last bits, move it by rounding only.
      if (c.guesses[J] < 0) {
        EXPECT_NEAR(r.best[J], -c.guesses[J], 1e-4 * -c.guesses[J]) << c.name << " X(" << J + 1 << ") held";
      }
    }
    EXPECT_LT(r.value, 1e-4) << c.name;
    FitWork work;
    EXPECT_LT(evaluate_error(c.model, c.data, work, c.truth).value, 1e-18) << c.name;
  }
}

// One parameter, 0.5 at exactly 1.0 and 1.0 everywhere else: the reflection and the
// contraction of the first simplex both fail, so the search comes to its scale question.
Evaluation plateau(Vector& X) { return {X[0] == 1.0 ? 0.5 : 1.0, {}}; }

struct Stopper : SimplexObserver {
  int asked = 0;
  double scale(double) override {
    ++asked;
    return 0;
  }
};

TEST(LibrarySearch, EndsAsConvergedLimitStoppedOrNotFinite) {
  const Vector one{1.0};
  const std::array<bool, MAXPAR> none{};

  Stopper stopper;
  SimplexResult r = simplex(plateau, one, 1, none, {}, &stopper);
  EXPECT_EQ(r.end, SearchEnd::StoppedByCaller);
  EXPECT_EQ(stopper.asked, 1);
  EXPECT_EQ(r.best[0], 1.0);
  EXPECT_EQ(r.value, 0.5);
  EXPECT_EQ(r.evaluations, 4);  // two vertices, the reflection and the contraction

  // Without an observer the search shrinks and goes on, silently, to the limit.
  SimplexOptions limited;
  limited.max_evaluations = 40;
  r = simplex(plateau, one, 1, none, limited);
  EXPECT_EQ(r.end, SearchEnd::EvaluationLimit);
  EXPECT_GT(r.evaluations, 40);
  EXPECT_LE(r.evaluations, 43);  // the limit is checked once per iteration
  EXPECT_EQ(r.value, 0.5);

  auto bowl = [](Vector& X) { return Evaluation{(X[0] - 3) * (X[0] - 3) + (X[1] + 1) * (X[1] + 1), {}}; };
  r = simplex(bowl, Vector{1, 1}, 2, none);
  EXPECT_EQ(r.end, SearchEnd::Converged);
  EXPECT_NEAR(r.best[0], 3, 1e-2);
  EXPECT_NEAR(r.best[1], -1, 1e-2);

  int calls = 0;
  auto failing = [&](Vector& X) {
    return ++calls == 4 ? Evaluation{0.0, {7}} : bowl(X);
  };
  r = simplex(failing, Vector{1, 1}, 2, none);
  EXPECT_EQ(r.end, SearchEnd::ObjectiveNotFinite);
  EXPECT_EQ(r.status.unconverged_observation, 7);
  EXPECT_EQ(r.evaluations, 4);

  // Infinite values are carried on past unless the caller asks otherwise.
  auto overflowing = [](Vector& X) { return Evaluation{X[0] > 1.05 ? INFINITY : 1.0 / X[0], {}}; };
  SimplexOptions strict;
  strict.stop_when_not_finite = true;
  r = simplex(overflowing, one, 1, none, strict);
  EXPECT_EQ(r.end, SearchEnd::ObjectiveNotFinite);
  EXPECT_EQ(r.evaluations, 2);
  EXPECT_NE(simplex(overflowing, one, 1, none).end, SearchEnd::ObjectiveNotFinite);
}

TEST(LibrarySearch, OptionsNameTheFieldThatCannotDriveASearch) {
  EXPECT_EQ(SimplexOptions{}.invalid_field(), "");
  struct Case {
    std::function<void(SimplexOptions&)> spoil;
    const char* field;
  };
  const Case cases[] = {
      {[](SimplexOptions& o) { o.tolerance = 0; }, "tolerance"},
      {[](SimplexOptions& o) { o.tolerance = NAN; }, "tolerance"},
      {[](SimplexOptions& o) { o.max_evaluations = -1; }, "max_evaluations"},
      {[](SimplexOptions& o) { o.step_factor = 1; }, "step_factor"},
      {[](SimplexOptions& o) { o.zero_step = 0; }, "zero_step"},
      {[](SimplexOptions& o) { o.contract_worst = -0.5; }, "contract_worst"},
      {[](SimplexOptions& o) { o.default_scale = INFINITY; }, "default_scale"},
  };
  for (const Case& c : cases) {
    SimplexOptions o;
    c.spoil(o);
    EXPECT_EQ(o.invalid_field(), c.field);
  }
}

TEST(LibraryFit, AFailedRootSearchAtTheGuessesEndsBeforeTheSearch) {
  // A bracket of about 5E19 mg/L cannot be halved below 1.0E-12 in 100 steps.
  FitData fs;
  fs.S0 = 1e20;
  fs.NVAR = 2;
  fs.NOBS = 1;
  fs.DATA[0][0] = 10;
  fs.DATA[0][1] = 1e19;
  const SimplexResult r = fit_model(model_ops<Solkar>(), fs, Vector{1e19, 2e18});
  EXPECT_EQ(r.end, SearchEnd::ObjectiveNotFinite);
  EXPECT_EQ(r.status.unconverged_observation, 1);
  EXPECT_EQ(r.evaluations, 0);
  EXPECT_STREQ(search_end_name(r.end), "objective not finite");
}

}  // namespace
}  // namespace kin
