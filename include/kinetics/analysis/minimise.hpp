#pragma once
// Levenberg-Marquardt on a least-squares function of log-parameters, for the small
// problems of this layer (a handful of parameters, tens to thousands of residuals): the
// residuals, the Jacobian and the normal equations in storage kept from one solve to the
// next, so that the many small solves of the profiles allocate nothing. (Ceres' TinySolver does the same arithmetic; its stopping
// tests are absolute, which suits neither concentrations of 1E+05 nor exact fits.)
//
// F provides NumResiduals(), NumParameters() and operator()(x, residuals, jacobian)
// with the Jacobian column-major, returning false where the function is not defined.

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <algorithm>
#include <cmath>

#include "kinetics/analysis/analysis.hpp"

namespace kin::analysis {

struct Minimum {
  double value = INFINITY;  // the sum of squares at x
  Termination termination = Termination::failed;
  int iterations = 0;
};

template <class F>
class Minimiser {
  // The relative rounding of one term of the sum of squares.
  static constexpr double ROUNDING = 2.3e-16;

 public:
  // The solve has converged when a step changes no log-parameter by more than
  // step_tolerance, or lowers the sum of squares by less than the relative drop_tolerance.
  // The optimum itself follows a valley that falls toward an edge (a constant running off
  // where the data fix only a ratio) as far as it falls; the profiles' solves need less.
  explicit Minimiser(int max_iterations = 200, double step_tolerance = 1e-10, double drop_tolerance = 1e-15)
      : max_iterations_(max_iterations), step_tolerance_(step_tolerance), drop_tolerance_(drop_tolerance) {}

  // At most max_iterations steps (the constructor's limit when negative).
  Minimum run(const F& f, Eigen::VectorXd& x, int max_iterations = -1) {
    Minimum m;
    resumable_ = false;
    const int n = f.NumResiduals(), p = f.NumParameters();
    r_.resize(n);
    rn_.resize(n);
    J_.resize(n, p);
    Jn_.resize(n, p);
    if (!f(x.data(), r_.data(), J_.data()) || !J_.allFinite()) return m;
    cost_ = r_.squaredNorm();
    m.value = cost_;
    m.termination = Termination::converged;
    if (p == 0) return m;
    A.resize(p, p);
    M.resize(p, p);
    g.resize(p);
    h.resize(p);
    d.resize(p);
    xn.resize(p);
    normal();
    // The damping is relative to the diagonal it multiplies.
    mu_ = 1e-3;
    nu_ = 2;
    return steps(f, x, max_iterations);
  }

  // Goes on from where the last run() or resume() stopped at its iteration limit, x as it
  // left it: the residuals, Jacobian and damping are those it held. Otherwise as run().
  Minimum resume(const F& f, Eigen::VectorXd& x, int max_iterations = -1) {
    return resumable_ ? steps(f, x, max_iterations) : run(f, x, max_iterations);
  }

  // Where the next step from x would go, x itself when the solve cannot go on: the
  // point the local model of the function aims at.
  Eigen::VectorXd aim(const Eigen::VectorXd& x) {
    if (!resumable_) return x;
    propose(mu_);
    return h.allFinite() ? Eigen::VectorXd(x + h) : x;
  }

 private:
  // Column by column: the general matrix product's blocking costs more than these few
  // dot products and allocates its workspace.
  void normal() {
    const int p = static_cast<int>(J_.cols());
    for (int a = 0; a < p; ++a) {
      for (int b = 0; b <= a; ++b) A(a, b) = A(b, a) = J_.col(a).dot(J_.col(b));
      g[a] = J_.col(a).dot(r_);
    }
  }

  // h: the damped step at the present point, Marquardt's scaling by the diagonal d
  // floored where a column vanishes.
  void propose(double mu) {
    const int p = static_cast<int>(A.cols());
    const double top = std::max(A.diagonal().maxCoeff(), 1e-300);
    for (int i = 0; i < p; ++i) d[i] = std::max(A(i, i), 1e-12 * top);
    M = A;
    M.diagonal() += mu * d;
    ldlt_.compute(M);
    h = ldlt_.solve(-g);
  }

  Minimum steps(const F& f, Eigen::VectorXd& x, int max_iterations) {
    const int limit = max_iterations < 0 ? max_iterations_ : max_iterations;
    const int n = static_cast<int>(r_.size());
    double cost = cost_, mu = mu_, nu = nu_;
    Minimum m;
    m.termination = Termination::iteration_limit;
    for (m.iterations = 0; m.iterations < limit; ++m.iterations) {
      propose(mu);
      if (!h.allFinite()) {
        m.termination = Termination::converged;
        break;
      }
      if (h.cwiseAbs().maxCoeff() < step_tolerance_) {
        m.termination = Termination::converged;
        break;
      }
      xn = x + h;
      const bool ok = f(xn.data(), rn_.data(), Jn_.data()) && Jn_.allFinite();
      const double costn = ok ? rn_.squaredNorm() : INFINITY;
      const double predicted = mu * h.dot(d.cwiseProduct(h)) - h.dot(g);
      const double rho = std::isfinite(costn) && predicted > 0 ? (cost - costn) / predicted : -1;
      if (rho > 0) {
        const double drop = cost - costn;
        x = xn;
        r_.swap(rn_);
        J_.swap(Jn_);
        cost = costn;
        normal();
        const double a = 2 * rho - 1;
        mu *= std::max(1.0 / 3, 1 - a * a * a);
        nu = 2;
        if (drop <= drop_tolerance_ * cost || cost == 0) {
          m.termination = Termination::converged;
          break;
        }
      } else if (predicted <= ROUNDING * n * cost) {
        // The step cannot lower the sum by more than its rounding: no step can.
        m.termination = Termination::converged;
        break;
      } else {
        mu *= nu;
        nu *= 2;
        if (!(mu < 1e300)) {
          m.termination = Termination::converged;
          break;
        }
      }
    }
    m.value = cost_ = cost;
    mu_ = mu;
    nu_ = nu;
    resumable_ = m.termination == Termination::iteration_limit;
    return m;
  }

  int max_iterations_;
  double step_tolerance_;
  double drop_tolerance_;
  Eigen::VectorXd r_, rn_, g, h, d, xn;
  Eigen::MatrixXd J_, Jn_, A, M;
  Eigen::LDLT<Eigen::MatrixXd> ldlt_;
  double cost_ = INFINITY, mu_ = 1e-3, nu_ = 2;
  bool resumable_ = false;
};

}  // namespace kin::analysis
