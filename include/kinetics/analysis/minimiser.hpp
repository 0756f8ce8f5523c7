#pragma once
// Levenberg-Marquardt on a least-squares function, for the small problems of this layer
// (a handful of parameters, tens to thousands of residuals): the residuals, the Jacobian
// and the normal equations in storage kept from one solve to the next, so that the many
// small solves of the profiles allocate nothing. (Ceres' TinySolver does the same
// arithmetic; its stopping tests are absolute, which suits neither concentrations of
// 1E+05 nor exact fits.)
//
// F provides NumResiduals(), NumParameters() and operator()(x, residuals, jacobian)
// with the Jacobian column-major, returning false where the function is not defined.
//
// A solve is start() at a point, then step() one at a time or finish() to the end; run()
// is the two together. The summary says why the solve stopped.

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace kin::analysis {

enum class StopReason {
  running,               // not stopped: step() and finish() go on from here
  small_step,            // the next step would move no parameter by more than step_tolerance
  small_decrease,        // the last step lowered the cost by less than decrease_tolerance of it, or to 0
  no_decrease_possible,  // the local model promises no more than the cost's rounding
  linear_solve_failed,   // the damped normal equations gave no finite step
  damping_overflow,      // the damping grew beyond any use without a step being accepted
  iteration_limit,       // finish() took max_iterations steps; step() and finish() may go on
  not_evaluable,         // the function or its Jacobian is not finite at the start
};

// "running", "small step", ..., "not evaluable".
std::string_view to_string(StopReason);

// Whether the solve may take another step: not stopped, or stopped only by its limit.
inline bool can_go_on(StopReason s) { return s == StopReason::running || s == StopReason::iteration_limit; }

// The damping a solve started next to its optimum begins with: there the Gauss-Newton step
// is the one to take, and the usual damping would shorten it along a valley of correlated
// parameters, at the cost of a step each time it is relaxed.
inline constexpr double NEAR_OPTIMUM_DAMPING = 1e-6;

struct MinimiserOptions {
  int max_iterations = 200;          // steps one call of finish() (or run()) takes at most
  double step_tolerance = 1e-10;     // on the largest change of a parameter in one step
  double decrease_tolerance = 1e-15;  // on the cost's decrease in one step, relative to the cost
  double initial_damping = 1e-3;     // relative to the diagonal of the normal equations
  // A step no longer than this (in every parameter) whose predicted decrease is within the
  // cost's rounding is taken without evaluating it, and the solve stops there: next to a
  // minimum such a step is the Gauss-Newton point's, and whether an evaluation would
  // accept it is decided by rounding alone. A longer one is tried as any other: on a
  // plateau the local model promises little where the function still falls. 0: none.
  double settled_step = 0;
};

struct MinimiserSummary {
  StopReason stop = StopReason::not_evaluable;
  double initial_cost = INFINITY;  // the sum of squares at the start
  double final_cost = INFINITY;    // the sum of squares at the present point
  int iterations = 0;              // trial steps evaluated since start()
  int accepted_steps = 0;          // of them, those that lowered the cost
  int evaluations = 0;             // of the function, the start's included
};

template <class F>
class Minimiser {
  // The relative rounding of one term of the sum of squares.
  static constexpr double ROUNDING = 2.3e-16;
  // How far the noise of an evaluated sum of squares may lie above its rounding.
  static constexpr double NOISE = 100;

 public:
  explicit Minimiser(const MinimiserOptions& options = {}) : options_(options) {}

  const MinimiserOptions& options() const { return options_; }
  const MinimiserSummary& summary() const { return summary_; }
  // The residuals and the Jacobian at the point the last call left (after start()); after
  // a settled step (MinimiserOptions::settled_step), at the point before it.
  const Eigen::VectorXd& residuals() const { return r_; }
  const Eigen::MatrixXd& jacobian() const { return J_; }

  // Evaluates f at x and prepares the first step; stops at once where f is not finite
  // there, or has no parameters.
  const MinimiserSummary& start(const F& f, const Eigen::VectorXd& x) {
    summary_ = MinimiserSummary{};
    const int n = f.NumResiduals(), p = f.NumParameters();
    r_.resize(n);
    rn_.resize(n);
    J_.resize(n, p);
    Jn_.resize(n, p);
    summary_.evaluations = 1;
    if (!f(x.data(), r_.data(), J_.data()) || !all_finite(J_)) return summary_;
    summary_.initial_cost = summary_.final_cost = r_.squaredNorm();
    if (p == 0) {
      summary_.stop = StopReason::small_step;
      return summary_;
    }
    summary_.stop = StopReason::running;
    A_.resize(p, p);
    M_.resize(p, p);
    g_.resize(p);
    h_.resize(p);
    d_.resize(p);
    xn_.resize(p);
    normal();
    mu_ = options_.initial_damping;
    nu_ = 2;
    return summary_;
  }

  // One step from x, which must be where the last call left it; nothing once stopped.
  const MinimiserSummary& step(const F& f, Eigen::VectorXd& x) {
    if (!can_go_on(summary_.stop)) return summary_;
    summary_.stop = try_step(f, x);
    return summary_;
  }

  // Steps until the solve stops, at most max_iterations of them.
  const MinimiserSummary& finish(const F& f, Eigen::VectorXd& x) {
    return finish(f, x, [](const Eigen::VectorXd&) { return true; });
  }

  // The same, `go_on(x)` told every point a step leaves x at: a false answer leaves the
  // solve there, running.
  template <class GoOn>
  const MinimiserSummary& finish(const F& f, Eigen::VectorXd& x, GoOn&& go_on) {
    if (!can_go_on(summary_.stop)) return summary_;
    for (int k = 0; k < options_.max_iterations; ++k)
      if (step(f, x).stop != StopReason::running || !go_on(x)) return summary_;
    summary_.stop = StopReason::iteration_limit;
    return summary_;
  }

  const MinimiserSummary& run(const F& f, Eigen::VectorXd& x) {
    start(f, x);
    return finish(f, x);
  }

  // Where the next step from x would go, x itself once the solve cannot go on: the point
  // the local model of the function aims at.
  Eigen::VectorXd aim(const Eigen::VectorXd& x) {
    if (!can_go_on(summary_.stop)) return x;
    propose(mu_);
    return all_finite(h_) ? Eigen::VectorXd(x + h_) : x;
  }

 private:
  // Entry by entry: Eigen's allFinite() forms x - x first, several times the work here,
  // where a solve checks a Jacobian at every evaluation.
  template <class M>
  static bool all_finite(const M& m) {
    const double* x = m.data();
    for (Eigen::Index i = 0, n = m.size(); i < n; ++i)
      if (!std::isfinite(x[i])) return false;
    return true;
  }

  // Column by column: the general matrix product's blocking costs more than these few
  // dot products and allocates its workspace.
  void normal() {
    const int p = static_cast<int>(J_.cols());
    for (int a = 0; a < p; ++a) {
      for (int b = 0; b <= a; ++b) A_(a, b) = A_(b, a) = J_.col(a).dot(J_.col(b));
      g_[a] = J_.col(a).dot(r_);
    }
  }

  // h: the damped step at the present point, Marquardt's scaling by the diagonal d
  // floored where a column vanishes.
  void propose(double mu) {
    const int p = static_cast<int>(A_.cols());
    const double top = std::max(A_.diagonal().maxCoeff(), 1e-300);
    for (int i = 0; i < p; ++i) d_[i] = std::max(A_(i, i), 1e-12 * top);
    if (p == 1) {
      // The LDLT's arithmetic for one parameter (a pivot not above the least normal number
      // gives no step), without its machinery: most of the profiles' solves have one.
      const double m = A_(0, 0) + mu * d_[0];
      h_[0] = std::fabs(m) > std::numeric_limits<double>::min() ? -g_[0] / m : 0.0;
      return;
    }
    M_ = A_;
    M_.diagonal() += mu * d_;
    ldlt_.compute(M_);
    h_ = ldlt_.solve(-g_);
  }

  // The decrease the local model promises for the step h.
  double predicted_decrease() const { return mu_ * h_.dot(d_.cwiseProduct(h_)) - h_.dot(g_); }
  // The rounding of a sum of squares of this many terms.
  double rounding(double cost) const { return ROUNDING * static_cast<double>(r_.size()) * cost; }
  // Whether the step h is a settled one (MinimiserOptions::settled_step): short, and
  // promising no more than `times` the rounding of the cost.
  bool settles(double predicted, double cost, double times) const {
    return h_.cwiseAbs().maxCoeff() <= options_.settled_step && predicted <= times * rounding(cost);
  }

  // One trial step: accepted where it lowers the cost, else the damping raised. Returns
  // why the solve stops, or running.
  StopReason try_step(const F& f, Eigen::VectorXd& x) {
    propose(mu_);
    if (!all_finite(h_)) return StopReason::linear_solve_failed;
    if (h_.cwiseAbs().maxCoeff() < options_.step_tolerance) return StopReason::small_step;
    const double cost = summary_.final_cost;
    if (settles(predicted_decrease(), cost, 1)) {
      // The cost there is this one to rounding; the residuals and the Jacobian stay those
      // of the point before the step (to the step's size, what the spread needs).
      x += h_;
      return StopReason::no_decrease_possible;
    }
    xn_ = x + h_;
    ++summary_.iterations;
    ++summary_.evaluations;
    const bool ok = f(xn_.data(), rn_.data(), Jn_.data()) && all_finite(Jn_);
    const double costn = ok ? rn_.squaredNorm() : INFINITY;
    const double predicted = predicted_decrease();
    const double rho = std::isfinite(costn) && predicted > 0 ? (cost - costn) / predicted : -1;
    if (rho > 0) {
      const double drop = cost - costn;
      x = xn_;
      r_.swap(rn_);
      J_.swap(Jn_);
      summary_.final_cost = costn;
      ++summary_.accepted_steps;
      normal();
      const double a = 2 * rho - 1;
      mu_ *= std::max(1.0 / 3, 1 - a * a * a);
      nu_ = 2;
      if (drop <= options_.decrease_tolerance * costn || costn == 0) return StopReason::small_decrease;
      return StopReason::running;
    }
    // A settled step rejected where it promised no more than the noise of evaluating the
    // sum (its terms' own rounding, from the roots of the law, above the sum's): taken as
    // proposed, without trying the shorter ones a raised damping would give.
    if (settles(predicted, cost, NOISE)) {
      x += h_;
      return StopReason::no_decrease_possible;
    }
    // The step cannot lower the sum by more than its rounding: no step can.
    if (predicted <= rounding(cost)) return StopReason::no_decrease_possible;
    mu_ *= nu_;
    nu_ *= 2;
    if (!(mu_ < 1e300)) return StopReason::damping_overflow;
    return StopReason::running;
  }

  MinimiserOptions options_;
  MinimiserSummary summary_;
  Eigen::VectorXd r_, rn_, g_, h_, d_, xn_;
  Eigen::MatrixXd J_, Jn_, A_, M_;
  Eigen::LDLT<Eigen::MatrixXd> ldlt_;
  double mu_ = 1e-3, nu_ = 2;
};

}  // namespace kin::analysis
