// The companion's objective against the programs' ERROR, and the programs' own result.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "analysis/generated.hpp"
#include "kinetics/analysis/curve_eval.hpp"
#include "kinetics/analysis/least_squares.hpp"
#include "kinetics/analysis/programs.hpp"
#include "kinetics/analysis/starts.hpp"
#include "kinetics/fit/fit.hpp"
#include "kinetics/laws/enzyme.hpp"
#include "kinetics/laws/growth.hpp"

namespace ka = kin::analysis;
using ka::testing::generated;
using ka::testing::single;
using ka::testing::times;

namespace {

template <class M>
double programs_error(const ka::Curve& c, const std::vector<double>& p, bool weighted) {
  const auto fs = ka::programs_data(c, weighted ? ka::Weighting::bisquare : ka::Weighting::none);
  kin::Vector X{};
  for (std::size_t j = 0; j < p.size(); ++j) X[j] = p[j];
  kin::FitWork work;
  return kin::evaluate_error(kin::model_ops<M>(), *fs, work, X).value;
}

double companion(const ka::Problem& pb, const std::vector<double>& p) {
  const ka::ParameterSlots L = ka::make_slots(pb);
  const ka::LeastSquares f(pb, L);
  const Eigen::VectorXd theta = ka::to_theta(L, {p});
  return f.value(theta.data());
}

template <class M>
void agree(const char* model, const std::vector<double>& truth, const std::vector<double>& trial, double s0,
           double second, double last) {
  // Outliers make the bisquare weights bite: two residuals beyond BSCALE get weight 0.
  ka::Curve c = generated(model, truth, s0, second, times(20, last), 0.5, 7);
  c.c[4] += 15;
  c.c[11] -= 12;
  for (bool weighted : {false, true}) {
    const double ours = companion(single(model, c, weighted ? ka::Weighting::bisquare : ka::Weighting::none), trial);
    const double theirs = programs_error<M>(c, trial, weighted);
    // The programs' root search stops within 1E-12 mg/L of each root: the sums of squares
    // agree to that times the residuals' scale.
    EXPECT_NEAR(ours, theirs, 1e-9 * (1 + theirs)) << model << (weighted ? " bisquare" : " plain");
  }
}

}  // namespace

TEST(ProgramsObjective, CompanionObjectiveAgreesWithTheProgramsError) {
  agree<kin::Varso>("varso", {40, 0.5, 0.3}, {35, 0.55, 0.28}, 100, 5, 30);
  agree<kin::Brelkan>("brelkan", {0.8, 0.5, 0.3}, {0.7, 0.45, 0.32}, 100, 5, 30);
  agree<kin::Querval>("querval", {20, 30, 5}, {25, 28, 5.5}, 100, 10, 40);
  agree<kin::Fadriel>("fadriel", {20, 30, 5}, {25, 28, 5.5}, 100, 10, 40);
  agree<kin::Pivraxen>("pivraxen", {30, 150, 5}, {35, 120, 5.5}, 100, 0, 40);
  agree<kin::Solkar>("solkar", {30, 5}, {33, 5.4}, 100, 0, 30);
}

TEST(ProgramsResult, TheProgramsSimplexRunsFirstAndTheOptimumIsNoWorse) {
  ka::Options o;
  o.profiles = false;
  o.start = {20, 3};
  const ka::Result r = ka::analyse(single("solkar", generated("solkar", {30, 5}, 100, 0, times(20, 30), 0.5)), o);
  ASSERT_TRUE(r.programs);
  EXPECT_EQ(r.programs->termination, ka::Termination::converged);
  ASSERT_EQ(r.programs->parameters.size(), 2u);
  EXPECT_NEAR(r.programs->parameters[0] / r.parameters[0].value, 1.0, 0.2);
  EXPECT_GE(r.programs->rss, r.rss * (1 - 1e-9));
  EXPECT_NEAR(r.rss_excess_percent, 100 * (r.programs->rss - r.rss) / r.rss, 1e-9);
  // A start fifty times too high: every concentration is 0, the simplex stops at once on
  // a flat simplex; the optimum is reached all the same.
  o.start = {30, 250};
  const ka::Result far = ka::analyse(single("solkar", generated("solkar", {30, 5}, 100, 0, times(20, 30))), o);
  ASSERT_TRUE(far.programs);
  EXPECT_GT(far.programs->rss, 1000);
  EXPECT_NEAR(far.parameters[1].value / 5, 1.0, 1e-6);
  // A joint fit has no programs' result.
  ka::Problem joint = single("solkar", generated("solkar", {30, 5}, 100, 0, times(20, 30)));
  joint.curves.push_back(generated("solkar", {30, 5}, 60, 0, times(20, 30)));
  EXPECT_FALSE(ka::analyse(joint, o).programs);
}
