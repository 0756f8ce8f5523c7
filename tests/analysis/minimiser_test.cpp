// The Levenberg-Marquardt minimiser on its own, on small functions whose minima are known
// in closed form: a linear least-squares problem, Rosenbrock's valley, a product of two
// parameters, a function not defined everywhere; and the reason it gives for each stop.

#include <gtest/gtest.h>

#include <Eigen/QR>
#include <cmath>
#include <functional>

#include "kinetics/analysis/minimiser.hpp"

namespace ka = kin::analysis;
using ka::StopReason;

namespace kin::analysis {
void PrintTo(StopReason s, std::ostream* os) { *os << to_string(s); }
}  // namespace kin::analysis

namespace {

// A least-squares function from a lambda filling the residuals and the Jacobian.
struct Function {
  int n, p;
  std::function<bool(const double*, double*, double*)> eval;
  int NumResiduals() const { return n; }
  int NumParameters() const { return p; }
  bool operator()(const double* x, double* r, double* J) const { return eval(x, r, J); }
};

// r = A x - b, A 12 x 3 of varied columns and b off its range.
struct LinearProblem {
  Eigen::MatrixXd A{12, 3};
  Eigen::VectorXd b{12};
  LinearProblem() {
    for (int i = 0; i < 12; ++i) {
      const double t = 0.25 * i;
      A.row(i) << 1, t, std::sin(3 * t);
      b[i] = 2 - 0.5 * t + 0.1 * std::cos(7.0 * i);
    }
  }
  Function function() const {
    return {12, 3, [this](const double* x, double* r, double* J) {
              Eigen::Map<Eigen::VectorXd>(r, 12) = A * Eigen::Map<const Eigen::Vector3d>(x) - b;
              Eigen::Map<Eigen::MatrixXd>(J, 12, 3) = A;
              return true;
            }};
  }
};

Function rosenbrock() {
  return {2, 2, [](const double* x, double* r, double* J) {
            r[0] = 10 * (x[1] - x[0] * x[0]);
            r[1] = 1 - x[0];
            J[0] = -20 * x[0], J[1] = -1, J[2] = 10, J[3] = 0;
            return true;
          }};
}

// r = x - 3 in one parameter.
Function shifted(double scale = 1, double jacobian_sign = 1) {
  return {1, 1, [=](const double* x, double* r, double* J) {
            r[0] = scale * (x[0] - 3);
            J[0] = jacobian_sign * scale;
            return true;
          }};
}

bool converged(StopReason s) {
  return s == StopReason::small_step || s == StopReason::small_decrease || s == StopReason::no_decrease_possible;
}

}  // namespace

TEST(Minimiser, SolvesALinearLeastSquaresProblemExactly) {
  const LinearProblem lp;
  const Eigen::Vector3d exact = lp.A.colPivHouseholderQr().solve(lp.b);
  const double exact_cost = (lp.A * exact - lp.b).squaredNorm();
  Eigen::VectorXd x = Eigen::Vector3d(10, -10, 5);
  const Function f = lp.function();
  ka::Minimiser<Function> lm;
  const ka::MinimiserSummary& s = lm.run(f, x);
  EXPECT_TRUE(converged(s.stop)) << ka::to_string(s.stop);
  EXPECT_NEAR(s.final_cost, exact_cost, 1e-13 * exact_cost);
  EXPECT_DOUBLE_EQ(s.initial_cost, (lp.A * Eigen::Vector3d(10, -10, 5) - lp.b).squaredNorm());
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(x[j], exact[j], 1e-9) << j;
  EXPECT_LT(s.iterations, 20);
  EXPECT_EQ(s.evaluations, s.iterations + 1);
  EXPECT_LE(s.accepted_steps, s.iterations);
}

TEST(Minimiser, FollowsRosenbrocksValleyToItsMinimum) {
  Eigen::VectorXd x = Eigen::Vector2d(-1.2, 1);
  const Function f = rosenbrock();
  ka::Minimiser<Function> lm;
  const ka::MinimiserSummary& s = lm.run(f, x);
  EXPECT_TRUE(converged(s.stop)) << ka::to_string(s.stop);
  EXPECT_NEAR(x[0], 1, 1e-8);
  EXPECT_NEAR(x[1], 1, 1e-8);
  EXPECT_LT(s.final_cost, 1e-20);
  EXPECT_DOUBLE_EQ(s.initial_cost, 4.4 * 4.4 + 2.2 * 2.2);
}

// Only a b matters: the normal equations are singular, the damping keeps each step
// defined, and the product comes out as the least-squares slope while a/b stays put.
TEST(Minimiser, FindsTheProductWhereOnlyTheProductIsDetermined) {
  const std::vector<double> t{0.5, 1, 1.5, 2, 3, 4};
  std::vector<double> y;
  for (std::size_t i = 0; i < t.size(); ++i) y.push_back(3 * t[i] + (i % 2 ? 0.05 : -0.05));
  double ty = 0, tt = 0;
  for (std::size_t i = 0; i < t.size(); ++i) ty += t[i] * y[i], tt += t[i] * t[i];
  const Function f{6, 2, [&](const double* x, double* r, double* J) {
                     const double ab = std::exp(x[0] + x[1]);
                     for (int i = 0; i < 6; ++i) {
                       r[i] = y[i] - ab * t[i];
                       J[i] = J[6 + i] = -ab * t[i];
                     }
                     return true;
                   }};
  Eigen::VectorXd x = Eigen::Vector2d(std::log(0.2), std::log(0.7));
  ka::Minimiser<Function> lm;
  const ka::MinimiserSummary& s = lm.run(f, x);
  EXPECT_TRUE(converged(s.stop)) << ka::to_string(s.stop);
  EXPECT_NEAR(std::exp(x[0] + x[1]), ty / tt, 1e-10 * ty / tt);
  EXPECT_NEAR(x[0] - x[1], std::log(0.2 / 0.7), 1e-12);
}

TEST(Minimiser, StopsAtOnceWhereTheStartCannotBeEvaluated) {
  const Function f{1, 1, [](const double* x, double* r, double* J) {
                     r[0] = std::log(x[0]);
                     J[0] = 1 / x[0];
                     return x[0] > 0;
                   }};
  Eigen::VectorXd x = Eigen::VectorXd::Constant(1, -1.0);
  ka::Minimiser<Function> lm;
  EXPECT_EQ(lm.run(f, x).stop, StopReason::not_evaluable);
  EXPECT_EQ(lm.step(f, x).stop, StopReason::not_evaluable);
  EXPECT_EQ(lm.summary().iterations, 0);
  EXPECT_EQ(lm.summary().evaluations, 1);
  EXPECT_TRUE(std::isinf(lm.summary().final_cost));
  EXPECT_EQ(x[0], -1.0);
  EXPECT_EQ(lm.aim(x)[0], -1.0);
  // A Jacobian that is not finite at the start is as bad as the residuals.
  const Function nan_jacobian{1, 1, [](const double*, double* r, double* J) {
                                r[0] = 1;
                                J[0] = NAN;
                                return true;
                              }};
  ka::Minimiser<Function> lm2;
  EXPECT_EQ(lm2.run(nan_jacobian, x).stop, StopReason::not_evaluable);
}

// A trial point where the function is not defined is a rejected step, not a stop: the
// solve closes in on the edge of the domain from inside.
TEST(Minimiser, RejectsTrialPointsOutsideTheDomain) {
  const Function f{1, 1, [](const double* x, double* r, double* J) {
                     r[0] = x[0] - 3;
                     J[0] = 1;
                     return x[0] <= 1;
                   }};
  Eigen::VectorXd x = Eigen::VectorXd::Zero(1);
  ka::Minimiser<Function> lm;
  const ka::MinimiserSummary& s = lm.run(f, x);
  EXPECT_TRUE(converged(s.stop)) << ka::to_string(s.stop);
  EXPECT_LE(x[0], 1.0);
  EXPECT_GT(x[0], 1 - 1e-6);
  EXPECT_LT(s.accepted_steps, s.iterations);
}

TEST(Minimiser, ResumedRunsEqualOneRun) {
  const Function f = rosenbrock();
  Eigen::VectorXd one = Eigen::Vector2d(-1.2, 1);
  ka::Minimiser<Function> whole;
  const ka::MinimiserSummary all = whole.run(f, one);
  ASSERT_GT(all.iterations, 10);

  // Started, stepped by hand, then finished.
  Eigen::VectorXd x = Eigen::Vector2d(-1.2, 1);
  ka::Minimiser<Function> stepped;
  stepped.start(f, x);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(stepped.step(f, x).stop, StopReason::running);
  stepped.finish(f, x);
  EXPECT_EQ(x, one);
  EXPECT_EQ(stepped.summary().final_cost, all.final_cost);
  EXPECT_EQ(stepped.summary().iterations, all.iterations);
  EXPECT_EQ(stepped.summary().stop, all.stop);

  // Three steps a call: each call but the last stops at its limit and the next goes on.
  Eigen::VectorXd y = Eigen::Vector2d(-1.2, 1);
  ka::Minimiser<Function> limited({.max_iterations = 3});
  int calls = 1;
  for (limited.run(f, y); limited.summary().stop == StopReason::iteration_limit; ++calls) limited.finish(f, y);
  EXPECT_EQ(y, one);
  EXPECT_EQ(limited.summary().final_cost, all.final_cost);
  EXPECT_EQ(limited.summary().stop, all.stop);
  EXPECT_GE(calls, all.iterations / 3);
}

// Each test the solver stops by, forced in turn.
TEST(Minimiser, SaysWhichTestStoppedIt) {
  const LinearProblem lp;
  const Function linear = lp.function();
  struct Case {
    const char* what;
    Function f;
    ka::MinimiserOptions options;
    StopReason expected;
  };
  const Case cases[] = {
      {"every step below a loose step tolerance", linear, {.step_tolerance = 1e6}, StopReason::small_step},
      {"the second step's gain below a loose tolerance", linear, {.step_tolerance = 0, .decrease_tolerance = 1e-3},
       StopReason::small_decrease},
      // A Jacobian of the wrong sign: every step climbs, the damping rises until the
      // promised decrease is below the cost's rounding.
      {"a Jacobian that points uphill", shifted(1, -1), {.step_tolerance = 0}, StopReason::no_decrease_possible},
      // The normal equations overflow although the residuals and Jacobian are finite.
      {"normal equations beyond the doubles", shifted(1e200), {}, StopReason::linear_solve_failed},
      {"two steps allowed", rosenbrock(), {.max_iterations = 2}, StopReason::iteration_limit},
  };
  for (const Case& c : cases) {
    Eigen::VectorXd x = Eigen::VectorXd::Zero(c.f.p);
    ka::Minimiser<Function> lm(c.options);
    const ka::MinimiserSummary& s = lm.run(c.f, x);
    EXPECT_EQ(s.stop, c.expected) << c.what << ": " << ka::to_string(s.stop);
    EXPECT_LE(s.final_cost, s.initial_cost) << c.what;
    EXPECT_EQ(ka::can_go_on(s.stop), c.expected == StopReason::iteration_limit) << c.what;
  }
}

TEST(Minimiser, AFunctionWithoutParametersIsDoneAtItsStart) {
  const Function f{2, 0, [](const double*, double* r, double*) {
                     r[0] = 1, r[1] = 2;
                     return true;
                   }};
  Eigen::VectorXd x(0);
  ka::Minimiser<Function> lm;
  const ka::MinimiserSummary& s = lm.run(f, x);
  EXPECT_EQ(s.stop, StopReason::small_step);
  EXPECT_EQ(s.final_cost, 5);
  EXPECT_EQ(s.iterations, 0);
}

TEST(Minimiser, StoppingAtTheCostsRoundingKeepsTheMinimumForFewerEvaluations) {
  // Exponential decays with residuals that stay: the last steps converge only linearly,
  // and the ones whose promised decrease is within the rounding are left untried.
  struct Case {
    const char* what;
    double noise;  // of the data, relative to the decay's start
  };
  for (const Case& c : {Case{"noisy", 0.05}, Case{"nearly exact", 1e-9}, Case{"very noisy", 0.4}}) {
    const int n = 30;
    Eigen::VectorXd t(n), y(n);
    for (int i = 0; i < n; ++i) {
      t[i] = 0.2 * i;
      y[i] = 5 * std::exp(-0.7 * t[i]) * (1 + c.noise * std::sin(5.3 * i));
    }
    const Function f{n, 2, [&](const double* x, double* r, double* J) {
                       for (int i = 0; i < n; ++i) {
                         const double e = std::exp(x[0] - std::exp(x[1]) * t[i]);
                         r[i] = e - y[i];
                         J[i] = e;
                         J[n + i] = -e * std::exp(x[1]) * t[i];
                       }
                       return true;
                     }};
    Eigen::VectorXd plain = Eigen::Vector2d(0, 0), settled = plain;
    ka::Minimiser<Function> a, b({.settled_step = 1e-6});
    const ka::MinimiserSummary sa = a.run(f, plain), sb = b.run(f, settled);
    EXPECT_TRUE(converged(sb.stop)) << c.what << ": " << ka::to_string(sb.stop);
    EXPECT_LE(sb.evaluations, sa.evaluations) << c.what;
    // The same minimum: the cost to its rounding, the point as far as a cost flat within
    // that rounding can place it.
    EXPECT_NEAR(sb.final_cost, sa.final_cost, 1e-13 * sa.final_cost + 1e-300) << c.what;
    EXPECT_LT((settled - plain).cwiseAbs().maxCoeff(), 1e-6) << c.what;
  }
}

TEST(Minimiser, ALongStepTheModelPromisesNothingForIsTriedAllTheSame) {
  // A plateau: at x = 1 the one residual the model sees is 1E-8 x, the other two are flat
  // (a constant, and a step in x that has not begun to fall), so the step to x = 0
  // promises less than the cost's rounding; there the third residual has fallen from 1 to
  // 0. A settled stop must not end the solve before that step.
  const Function f{3, 1, [](const double* x, double* r, double* J) {
                     const double k = 100, th = std::tanh(k * (x[0] - 0.5));
                     r[0] = 1, J[0] = 0;
                     r[1] = 1e-8 * x[0], J[1] = 1e-8;
                     r[2] = 0.5 * (1 + th), J[2] = 0.5 * k * (1 - th * th);
                     return true;
                   }};
  for (const double settled : {0.0, 1e-6}) {
    Eigen::VectorXd x = Eigen::VectorXd::Constant(1, 1.0);
    ka::Minimiser<Function> lm({.settled_step = settled});
    const ka::MinimiserSummary& s = lm.run(f, x);
    EXPECT_NEAR(s.final_cost, 1.0, 1e-9) << "settled step " << settled << ", x " << x[0];
    EXPECT_LT(x[0], 0.4) << "settled step " << settled;
  }
}

// One parameter takes a shortcut past the LDLT; its steps must be the general solve's bit
// for bit: the same function with a second parameter it does not depend on (a zero column,
// no step in it) takes the same path. Also where the one column vanishes: no step at all.
TEST(Minimiser, OneParameterStepsAreTheGeneralSolvesBitForBit) {
  // Exponential decay fitted for its log-rate, with a curved valley and noise.
  auto decay = [](int p) {
    return Function{8, p, [p](const double* x, double* r, double* J) {
                      for (int i = 0; i < 8; ++i) {
                        const double t = 0.5 * (i + 1), k = std::exp(x[0]), s = std::exp(-k * t);
                        r[i] = 10 * s - (10 * std::exp(-0.7 * t) + 0.05 * std::sin(5.0 * i));
                        J[i] = -10 * s * k * t;
                        if (p == 2) J[8 + i] = 0;
                      }
                      return true;
                    }};
  };
  for (const double damping : {1e-3, ka::NEAR_OPTIMUM_DAMPING}) {
    Eigen::VectorXd one = Eigen::VectorXd::Constant(1, 1.5), two = Eigen::Vector2d(1.5, 0.25);
    ka::Minimiser<Function> a({.initial_damping = damping}), b({.initial_damping = damping});
    a.start(decay(1), one);
    b.start(decay(2), two);
    for (int k = 0; k < 60 && a.summary().stop == StopReason::running; ++k) {
      a.step(decay(1), one);
      b.step(decay(2), two);
      ASSERT_EQ(one[0], two[0]) << "step " << k;
      ASSERT_EQ(a.summary().final_cost, b.summary().final_cost) << "step " << k;
      ASSERT_EQ(a.summary().stop, b.summary().stop) << "step " << k;
    }
    EXPECT_TRUE(converged(a.summary().stop)) << ka::to_string(a.summary().stop);
    EXPECT_EQ(two[1], 0.25);
    EXPECT_NEAR(std::exp(one[0]), 0.7, 0.01);
  }
  const Function flat{2, 1, [](const double* x, double* r, double* J) {
                        r[0] = 1, r[1] = 2 + 0 * x[0];
                        J[0] = J[1] = 0;
                        return true;
                      }};
  Eigen::VectorXd x = Eigen::VectorXd::Constant(1, 4.0);
  ka::Minimiser<Function> lm;
  EXPECT_EQ(lm.run(flat, x).stop, StopReason::small_step);
  EXPECT_EQ(x[0], 4.0);
  EXPECT_EQ(lm.summary().evaluations, 1);
}
