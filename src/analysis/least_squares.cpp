/*
 * Turns a set of curves into the residuals and Jacobian of one least-squares problem in the logs
 * of the free parameters. make_slots decides which entry of theta serves which parameter of which
 * curve, curve_parameters reads theta back through that map, and the call operator evaluates curve
 * by curve into consecutive rows, weighting them as it goes. Const methods write to buffers kept
 * in the object, so one LeastSquares must not be evaluated on two threads at once.
 */
#include "kinetics/analysis/least_squares.hpp"

#include <algorithm>
#include <cmath>

#include "kinetics/analysis/curve_eval.hpp"

namespace kin::analysis {

ParameterSlots make_slots(const Problem& problem) {
  ParameterSlots L;
  L.model = problem.model;
  L.np = static_cast<int>(problem.model->parameters.size());
  L.ncurves = static_cast<int>(problem.curves.size());
  L.slot.assign(L.np * L.ncurves, -1);
  L.value.assign(L.np * L.ncurves, 0.0);
  for (int j = 0; j < L.np; ++j) {
    const bool fixed = j < static_cast<int>(problem.fixed.size()) && problem.fixed[j];
    // An empty list shares everything, but a list that is merely too short leaves the parameters
    // past its end separate for each curve.
    const bool shared = problem.shared.empty() || (j < static_cast<int>(problem.shared.size()) && problem.shared[j]);
    const std::string& name = problem.model->parameters[j];
    if (fixed) {
      const double v = j < static_cast<int>(problem.held.size()) ? problem.held[j] : 0.0;
      // Stored as the plain value, not its log, because curve_parameters passes it on without exp.
      for (int k = 0; k < L.ncurves; ++k) L.value[j * L.ncurves + k] = v;
      continue;
    }
    const int curves = (shared || L.ncurves == 1) ? 1 : L.ncurves;
    for (int k = 0; k < curves; ++k) {
      // Slots are numbered parameter by parameter: with three curves, a shared first parameter and
      // a separate second one, the first gets 0 and the second 1, 2 and 3.
      const int s = L.nfree++;
      L.free_param.push_back(j);
      L.free_curve.push_back(curves == 1 ? -1 : k);
      L.names.push_back(curves == 1 ? name : name + "[" + problem.curves[k].label + "]");
      if (curves == 1)
        for (int kk = 0; kk < L.ncurves; ++kk) L.slot[j * L.ncurves + kk] = s;
      else
        L.slot[j * L.ncurves + k] = s;
    }
  }
  return L;
}

void curve_parameters(const ParameterSlots& L, const double* theta, int k, double* p) {
  for (int j = 0; j < L.np; ++j) {
    const int s = L.slot[j * L.ncurves + k];
    p[j] = s < 0 ? L.value[j * L.ncurves + k] : std::exp(std::clamp(theta[s], -THETA_LIMIT, THETA_LIMIT));
  }
}

double sum_of_squares(const double* e, int n) {
  double v = 0;
  for (int i = 0; i < n; ++i) v += e[i] * e[i];
  return v;
}

LeastSquares::LeastSquares(const Problem& problem, const ParameterSlots& slots)
    : problem_(problem), slots_(slots), model_(slots.model) {
  for (const Curve& c : problem.curves) {
    begin_.push_back(n_);
    n_ += static_cast<int>(c.t.size());
  }
  // The closing entry lets begin_[k + 1] - begin_[k] give the last curve's length too: curves of 5
  // and 7 points give 0, 5, 12.
  begin_.push_back(n_);
  S_.resize(n_);
  dS_.resize(static_cast<std::size_t>(n_) * MAX_NP);
  sign_.resize(n_);
  warm_y_.resize(n_);
  warm_S_.resize(n_);
  warm_bm_.assign(n_, NAN);
  warm_log_bm_.assign(n_, NAN);
  warm_valid_.assign(problem.curves.size(), 0);
}

LeastSquares::LeastSquares(const Problem& problem, const ParameterSlots& slots, std::vector<double> held_weights)
    : LeastSquares(problem, slots) {
  weights_ = std::move(held_weights);
  // A short list is filled up with full weight and a long one is cut. Negative weights then become
  // 0, since their square root would be NaN.
  weights_.resize(n_, 1.0);
  for (double& w : weights_) w = std::max(w, 0.0);
  root_weights_ = weights_;
  for (double& w : root_weights_) w = std::sqrt(w);
}

// Gives weights (1 - u^2)^2, with u the residual over six times its curve's mean absolute
// residual, or an empty vector if a residual is not finite. A residual three times the mean has u
// = 0.5 and weight 0.5625. The stored warm-start values are left alone, since evaluate_curve gets
// no Warm here.
std::vector<double> LeastSquares::bisquare_weights(const double* theta) const {
  std::vector<double> r(n_), w(n_, 1.0);
  double p[MAX_NP] = {};
  for (int k = 0; k < slots_.ncurves; ++k) {
    const Curve& c = problem_.curves[k];
    const int b = begin_[k], m = begin_[k + 1] - b;
    curve_parameters(slots_, theta, k, p);
    evaluate_curve(*model_, p, c.s0, c.second, c.t, c.c, S_.data() + b, nullptr, nullptr);
    double sumabs = 0;
    for (int i = 0; i < m; ++i) {
      r[b + i] = c.c[i] - S_[b + i];
      if (!std::isfinite(r[b + i])) return {};
      sumabs += std::fabs(r[b + i]);
    }
    const double bscale = 6 * sumabs / m;
    if (bscale == 0) continue;
    for (int i = b; i < b + m; ++i) {
      const double u = r[i] / bscale;
      w[i] = std::fabs(u) > 1 ? 0.0 : (1 - u * u) * (1 - u * u);
    }
  }
  return w;
}

bool LeastSquares::operator()(const double* theta, double* e, double* jacobian) const {
  const int nf = slots_.nfree;
  // One curve writes every entry of every column; with several, a curve's rows of
  // another's slots stay 0.
  if (jacobian && slots_.ncurves > 1) std::fill(jacobian, jacobian + static_cast<std::size_t>(n_) * nf, 0.0);
  double p[MAX_NP] = {};
  for (int k = 0; k < slots_.ncurves; ++k) {
    const Curve& c = problem_.curves[k];
    const int b = begin_[k], m = begin_[k + 1] - b;
    curve_parameters(slots_, theta, k, p);
    Warm warm{warm_y_.data() + b, warm_S_.data() + b, warm_valid_[k] != 0, warm_bm_.data() + b, warm_log_bm_.data() + b};
    evaluate_curve(*model_, p, c.s0, c.second, c.t, c.c, S_.data() + b, jacobian ? dS_.data() + b * MAX_NP : nullptr,
                   &warm);
    warm_valid_[k] = warm.valid;
    for (int i = 0; i < m; ++i) e[b + i] = c.c[i] - S_[b + i];
    if (jacobian) {
      // de/dtheta = -dS/dp * p for the slot that parameter j of this curve occupies.
      for (int j = 0; j < slots_.np; ++j) {
        const int s = slots_.slot[j * slots_.ncurves + k];
        if (s < 0) continue;
        double* col = jacobian + static_cast<std::size_t>(s) * n_;
        for (int i = 0; i < m; ++i) col[b + i] = -dS_[(b + i) * MAX_NP + j] * p[j];
      }
    }
    if (!root_weights_.empty()) {
      for (int i = b; i < b + m; ++i) e[i] *= root_weights_[i];
      if (jacobian)
        for (int s = 0; s < nf; ++s) {
          double* col = jacobian + static_cast<std::size_t>(s) * n_;
          for (int i = b; i < b + m; ++i) col[i] *= root_weights_[i];
        }
    } else if (problem_.weighting == Weighting::bisquare) {
      // Has to follow the Jacobian rows above, because it rewrites raw residuals and raw
      // derivatives together.
      weight_curve(k, e, jacobian);
    }
  }
  for (int i = 0; i < n_; ++i)
    if (!std::isfinite(e[i])) return false;
  return true;
}

void LeastSquares::weight_curve(int k, double* e, double* jacobian) const {
  const int b = begin_[k], m = begin_[k + 1] - b;
  double sumabs = 0;
  for (int i = b; i < b + m; ++i) sumabs += std::fabs(e[i]);
  const double bscale = 6 * sumabs / m;
  // Every residual zero: each observation keeps full weight and e = r = 0.
  if (bscale == 0) return;
  // The columns go first because they need the unweighted residuals, which the last loop
  // overwrites.
  if (jacobian) {
    for (int i = b; i < b + m; ++i) sign_[i] = e[i] > 0 ? 1.0 : (e[i] < 0 ? -1.0 : 0.0);
    for (int s = 0; s < slots_.nfree; ++s) {
      double* col = jacobian + static_cast<std::size_t>(s) * n_;
      double dsum = 0;
      for (int i = b; i < b + m; ++i) dsum += sign_[i] * col[i];
      const double dscale = 6 * dsum / m;
      for (int i = b; i < b + m; ++i) {
        const double u = e[i] / bscale;
        // Derivative of r - r^3/b^2, where the scale b moves with theta as well: (1 - 3u^2) dr +
        // 2u^3 db. At u = 0.5 that is 0.25 dr + 0.25 db.
        col[i] = std::fabs(u) > 1 ? 0.0 : (1 - 3 * u * u) * col[i] + 2 * u * u * u * dscale;
      }
    }
  }
  for (int i = b; i < b + m; ++i) {
    const double u = e[i] / bscale;
    e[i] = std::fabs(u) > 1 ? 0.0 : e[i] * (1 - u * u);
  }
}

void LeastSquares::match_rates(double* theta, const std::vector<char>& held) const {
  if (!rate_fits(model_->id)) return;
  const int rate = rate_parameter(model_->id);
  double p[MAX_NP] = {};
  for (int s = 0; s < slots_.nfree; ++s) {
    if (slots_.free_param[s] != rate || (s < static_cast<int>(held.size()) && held[s])) continue;
    RateFit sum;
    for (int k = 0; k < slots_.ncurves; ++k) {
      if (slots_.slot[rate * slots_.ncurves + k] != s) continue;
      const Curve& c = problem_.curves[k];
      curve_parameters(slots_, theta, k, p);
      // With weights held, the rate of the weighted problem: an outlier the fit rejects
      // would otherwise pull every restart's rate away from the valley.
      const std::span<const double> w =
          weights_.empty() ? std::span<const double>() : std::span<const double>(weights_).subspan(begin_[k], c.t.size());
      const RateFit one = rate_fit(*model_, p, c.s0, c.second, c.t, c.c, w);
      // Sums are pooled before dividing, so the curves sharing this slot get one joint rate: gt 6,
      // tt 1 and gt 2, tt 3 give 8/4 = 2, not the mean of 6 and 0.67.
      sum.gt += one.gt;
      sum.tt += one.tt;
    }
    // Without a positive finite ratio there is no usable log, and the rate stays as it came in.
    if (sum.gt > 0 && sum.tt > 0 && std::isfinite(sum.gt / sum.tt)) theta[s] = std::log(sum.gt / sum.tt);
  }
}

double LeastSquares::value(const double* theta) const {
  thread_local std::vector<double> e;
  e.resize(n_);
  // Infinity makes a point that cannot be evaluated lose against a finite one in comparisons.
  if (!(*this)(theta, e.data(), nullptr)) return INFINITY;
  return sum_of_squares(e.data(), n_);
}

}  // namespace kin::analysis
