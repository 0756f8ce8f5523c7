/*
 * Finds where the profiled sum of squares crosses given thresholds along a linear combination v =
 * c.theta. Constrained removes one parameter to hold v fixed, and Walker minimises over the
 * others. For each side, profile steps outward from the optimum until the highest threshold is
 * passed or the reach is used up, then crossing refines each bracketed end.
 */
#include "core/analysis/profile.hpp"

#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>

namespace kin::analysis {

// The pivot is the parameter with the largest |c_j|, so the divisions by c_pivot are well
// conditioned; c must not be all zero.
Constrained::Constrained(const Objective& base, const Eigen::VectorXd& c) : base_(base), c_(c) {
  c_.cwiseAbs().maxCoeff(&pivot_);
  theta_.resize(c.size());
  J_.resize(base.NumResiduals(), c.size());
}

// Solves c.theta = v for the pivot. With c = (1, 2), v = 5 and phi = (1), the pivot is the second
// parameter and becomes (5 - 1)/2 = 2.
void Constrained::expand(const double* phi, double* theta) const {
  double rest = 0;
  for (int j = 0, k = 0; j < c_.size(); ++j) {
    if (j == pivot_) continue;
    theta[j] = phi[k++];
    rest += c_[j] * theta[j];
  }
  theta[pivot_] = (v_ - rest) / c_[pivot_];
}

Eigen::VectorXd Constrained::reduce(const Eigen::VectorXd& theta) const {
  Eigen::VectorXd phi(c_.size() - 1);
  for (int j = 0, k = 0; j < c_.size(); ++j)
    if (j != pivot_) phi[k++] = theta[j];
  return phi;
}

// Writes the scratch members theta_ and J_ although const, so one object cannot serve two threads
// at once.
bool Constrained::operator()(const double* phi, double* residuals, double* jacobian) const {
  expand(phi, theta_.data());
  if (!jacobian) return base_(theta_.data(), residuals, nullptr);
  if (!base_(theta_.data(), residuals, J_.data())) return false;
  // d theta_pivot / d phi_j = -c_j / c_pivot.
  const int n = NumResiduals();
  for (int j = 0, k = 0; j < c_.size(); ++j) {
    if (j == pivot_) continue;
    const double a = c_[j] / c_[pivot_];
    // Stored column by column, n residuals for each free parameter, with the pivot's column folded
    // in by the chain rule.
    for (int i = 0; i < n; ++i) jacobian[static_cast<std::size_t>(k) * n + i] = J_(i, j) - a * J_(i, pivot_);
    ++k;
  }
  return true;
}

namespace {

// The profile along one direction of v: re-optimised from the nearest point solved.
class Walker {
 public:
  Walker(const Objective& f, const Eigen::VectorXd& theta_hat, const Eigen::VectorXd& c)
      : con_(f, c), lm_(100, 1e-10), phi_(con_.reduce(theta_hat)), start_(phi_) {}

  double at(double v, const Eigen::VectorXd& from) {
    con_.set_level(v);
    phi_ = from;
    // With a single parameter, fixing v leaves nothing to minimise, so the residuals are simply
    // evaluated.
    if (phi_.size() == 0) {
      residuals_.resize(con_.NumResiduals());
      if (!con_(phi_.data(), residuals_.data(), nullptr)) return INFINITY;
      return residuals_.squaredNorm();
    }
    return lm_.run(con_, phi_).value;
  }
  const Eigen::VectorXd& phi() const { return phi_; }
  const Eigen::VectorXd& start() const { return start_; }

 private:
  // Declaration order matters: phi_ is initialised from con_, and start_ from phi_.
  Constrained con_;
  Minimiser<Constrained> lm_;
  Eigen::VectorXd phi_, start_, residuals_;
};

struct Step {
  double v, g;
  Eigen::VectorXd phi;
};

// Digits asked of an end: 4 significant digits of exp(v).
inline constexpr double V_TOLERANCE = 2e-5;

// Needs in at or below T and out above it; otherwise there is no bracket and no end is returned.
std::optional<double> crossing(Walker& w, const Step& in, const Step& out, double T) {
  Eigen::VectorXd from = in.phi;
  auto g = [&](double v) {
    const double value = w.at(v, from);
    if (std::isfinite(value) && value <= T) from = w.phi();  // stay warm on the inside
    return value - T;
  };
  const double ga = in.g - T, gb = out.g - T;
  if (!(ga <= 0) || !(gb > 0)) return std::nullopt;
  std::uintmax_t iterations = 60;
  auto tol = [](double a, double b) { return std::fabs(a - b) < V_TOLERANCE; };
  // The solver takes the bracket in increasing order.
  const bool rising = in.v < out.v;
  try {
    // On the lower side out.v is the smaller, so the ends and their values are swapped together.
    const auto [a, b] = rising ? boost::math::tools::toms748_solve(g, in.v, out.v, ga, gb, tol, iterations)
                               : boost::math::tools::toms748_solve(g, out.v, in.v, gb, ga, tol, iterations);
    return 0.5 * (a + b);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

ProfileEnds profile(const Objective& f, const Eigen::VectorXd& theta_hat, const Eigen::VectorXd& c,
                    const ProfileSettings& s) {
  ProfileEnds ends;
  const std::size_t nt = s.thresholds.size();
  ends.lower.assign(nt, std::nullopt);
  ends.upper.assign(nt, std::nullopt);
  double top = s.rss;
  for (double T : s.thresholds) top = std::max(top, T);
  Walker w(f, theta_hat, c);
  const double v_hat = c.dot(theta_hat);
  for (int side : {-1, 1}) {
    std::vector<Step> steps{{v_hat, s.rss, w.start()}};
    // std::clamp requires reach to be at least 1e-3.
    double h = std::clamp(s.first_step, 1e-3, s.reach);
    while (true) {
      const double dv = std::min(h, s.reach);
      const double v = v_hat + side * dv;
      const double g = w.at(v, steps.back().phi);
      // A NaN becomes infinity, so it counts as above every finite threshold.
      steps.push_back({v, std::isfinite(g) ? g : INFINITY, w.phi()});
      if (!(g < top) || dv >= s.reach) break;
      // Doubling, or the step the quadratic rise so far predicts, whichever is larger.
      const double rise = g - s.rss;
      const double predicted = rise > 0 ? dv * std::sqrt((top - s.rss) / rise) * 1.2 : 2 * dv;
      // For a quadratic, v's distance grows as the root of the rise: with top - rss = 4, rise = 1
      // and dv = 0.1 the prediction is 0.1 * 2 * 1.2 = 0.24, within the limits 0.15 and 0.4.
      h = std::clamp(predicted, 1.5 * dv, 4 * dv);
    }
    auto& out = side < 0 ? ends.lower : ends.upper;
    for (std::size_t k = 0; k < nt; ++k) {
      for (std::size_t i = 1; i < steps.size(); ++i) {
        // The first step above the threshold closes the bracket; if none is, the end stays empty.
        if (steps[i].g > s.thresholds[k]) {
          out[k] = crossing(w, steps[i - 1], steps[i], s.thresholds[k]);
          break;
        }
      }
    }
  }
  return ends;
}

}  // namespace kin::analysis
