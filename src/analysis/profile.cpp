#include "kinetics/analysis/profile.hpp"

#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <algorithm>
#include <cstdint>

namespace kin::analysis {

Constrained::Constrained(const LeastSquares& base, const Eigen::VectorXd& c) : base_(base), c_(c) {
  c_.cwiseAbs().maxCoeff(&pivot_);
  theta_.resize(c.size());
  J_.resize(base.NumResiduals(), c.size());
}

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

bool Constrained::operator()(const double* phi, double* residuals, double* jacobian) const {
  expand(phi, theta_.data());
  if (!jacobian) return base_(theta_.data(), residuals, nullptr);
  if (!base_(theta_.data(), residuals, J_.data())) return false;
  // d theta_pivot / d phi_j = -c_j / c_pivot.
  const int n = NumResiduals();
  for (int j = 0, k = 0; j < c_.size(); ++j) {
    if (j == pivot_) continue;
    const double a = c_[j] / c_[pivot_];
    for (int i = 0; i < n; ++i) jacobian[static_cast<std::size_t>(k) * n + i] = J_(i, j) - a * J_(i, pivot_);
    ++k;
  }
  return true;
}

namespace {

// A start more than this from a known optimum of the plane (in log-parameters: a factor
// e) is worth a second solve from that optimum when it ends above the threshold.
inline constexpr double FAR_START = 1.0;

// The plane's optimum needs fewer digits than the optimum itself: it only places the
// crossing of a threshold, and a solve starts warm next to the last one.
inline constexpr MinimiserOptions PLANE_SOLVE{.max_iterations = 100, .step_tolerance = 1e-7, .decrease_tolerance = 1e-10};

// The profile along one direction of v: re-optimised from the nearest point solved.
class PlaneSolver {
 public:
  PlaneSolver(const LeastSquares& f, const Eigen::VectorXd& theta_hat, const Eigen::VectorXd& c)
      : con_(f, c), lm_(PLANE_SOLVE), phi_(con_.reduce(theta_hat)), start_(phi_) {}

  double at(double v, const Eigen::VectorXd& from) {
    con_.set_level(v);
    phi_ = from;
    if (phi_.size() == 0) {
      residuals_.resize(con_.NumResiduals());
      if (!con_(phi_.data(), residuals_.data(), nullptr)) return INFINITY;
      return residuals_.squaredNorm();
    }
    return lm_.run(con_, phi_).final_cost;
  }
  // As at(), and where the warm start ends above the threshold, from each of the other
  // starts too: a warm start on a plateau (a constant far beyond the data, where the
  // objective no longer feels it) cannot walk back to where the plane's optimum lies.
  double at_searching(double v, const Eigen::VectorXd& from, double threshold,
                      const std::vector<Eigen::VectorXd>& others) {
    double best = at(v, from);
    Eigen::VectorXd best_phi = phi_;
    for (const Eigen::VectorXd& theta : others) {
      if (best <= threshold) break;
      const double g = at(v, con_.reduce(theta));
      if (g < best) {
        best = g;
        best_phi = phi_;
      }
    }
    phi_ = best_phi;
    return best;
  }
  // As at(), and where the solve from `from` ends above the threshold although `from`
  // lies far from `known` (the plane's optimum at a point solved inside the threshold),
  // from `known` too: a start extrapolated along a path that bends sharply, or drawn
  // towards a point where a constant has run to an edge, can land the solve in another
  // valley, which would end the profile there.
  double at_or_from_known(double v, const Eigen::VectorXd& from, const Eigen::VectorXd& known, double threshold) {
    const double g = at(v, from);
    if (g <= threshold || known.size() != from.size() || known.size() == 0 ||
        !((from - known).cwiseAbs().maxCoeff() > FAR_START))
      return g;
    const Eigen::VectorXd first = phi_;
    const double again = at(v, known);
    if (again < g) return again;
    phi_ = first;
    return g;
  }
  const Eigen::VectorXd& phi() const { return phi_; }
  const Eigen::VectorXd& start() const { return start_; }
  Eigen::VectorXd reduce(const Eigen::VectorXd& theta) const { return con_.reduce(theta); }

 private:
  Constrained con_;
  Minimiser<Constrained> lm_;
  Eigen::VectorXd phi_, start_, residuals_;
};

struct Step {
  double v, g;
  Eigen::VectorXd phi;
};

// Digits asked of an end: 4 significant digits of exp(v), the midpoint of a bracket of
// relative width 1E-4.
inline constexpr double V_TOLERANCE = 1e-4;

// The plane's optimum at v warm-started on the line through two solved points: the
// profile's path is smooth, so the guess is off by the square of the distance.
Eigen::VectorXd between(const Step& a, const Step& b, double v) {
  if (a.v == b.v) return b.phi;
  return a.phi + (b.phi - a.phi) * ((v - a.v) / (b.v - a.v));
}

// The same through three solved points (Lagrange's quadratic), off by the cube of the
// distance: the start of a solve inside a bracket, where points on both sides are known.
Eigen::VectorXd through(const Step& a, const Step& b, const Step& c, double v) {
  if (a.v == b.v || b.v == c.v || a.v == c.v) return between(b, c, v);
  const double la = (v - b.v) * (v - c.v) / ((a.v - b.v) * (a.v - c.v));
  const double lb = (v - a.v) * (v - c.v) / ((b.v - a.v) * (b.v - c.v));
  const double lc = (v - a.v) * (v - b.v) / ((c.v - a.v) * (c.v - b.v));
  return la * a.phi + lb * b.phi + lc * c.phi;
}

// The start at v from the points solved so far: through the three nearest to v.
Eigen::VectorXd nearest_start(const std::vector<Step>& solved, double v) {
  if (solved.size() < 3) return between(solved.front(), solved.back(), v);
  std::size_t i[3] = {0, 1, 2};
  auto far = [&](std::size_t a, std::size_t b) { return std::fabs(solved[a].v - v) > std::fabs(solved[b].v - v); };
  std::sort(i, i + 3, [&](std::size_t a, std::size_t b) { return far(b, a); });
  for (std::size_t k = 3; k < solved.size(); ++k) {
    if (!far(i[2], k)) continue;
    i[2] = k;
    std::sort(i, i + 3, [&](std::size_t a, std::size_t b) { return far(b, a); });
  }
  return through(solved[i[0]], solved[i[1]], solved[i[2]], v);
}

std::optional<double> crossing(PlaneSolver& w, const std::vector<Step>& path, std::size_t out_index, double T) {
  const Step& in = path[out_index - 1];
  const Step& out = path[out_index];
  // The bracket's ends and the point solved before them, then every trial of the search.
  std::vector<Step> solved;
  if (out_index >= 2) solved.push_back(path[out_index - 2]);
  solved.push_back(in);
  solved.push_back(out);
  // A value within 1E-8 of the threshold is the crossing, to far better than the digits
  // asked: the solver stops at an exact zero.
  // The point solved inside the threshold nearest to v.
  auto inside = [&](double v) {
    const Step* best = nullptr;
    for (const Step& st : solved)
      if (st.g <= T && (!best || std::fabs(st.v - v) < std::fabs(best->v - v))) best = &st;
    return best;
  };
  auto g = [&](double v) {
    const Step* known = inside(v);
    const Eigen::VectorXd from = nearest_start(solved, v);
    const double value = known ? w.at_or_from_known(v, from, known->phi, T) : w.at(v, from);
    solved.push_back({v, value, w.phi()});
    const double d = value - T;
    return std::fabs(d) <= 1e-8 * T ? 0.0 : d;
  };
  const double ga = in.g - T, gb = out.g - T;
  if (!(ga <= 0) || !(gb > 0)) return std::nullopt;
  std::uintmax_t iterations = 60;
  auto tol = [](double a, double b) { return std::fabs(a - b) < V_TOLERANCE; };
  // The solver takes the bracket in increasing order.
  const bool rising = in.v < out.v;
  try {
    const auto [a, b] = rising ? boost::math::tools::toms748_solve(g, in.v, out.v, ga, gb, tol, iterations)
                               : boost::math::tools::toms748_solve(g, out.v, in.v, gb, ga, tol, iterations);
    return 0.5 * (a + b);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Distances from the optimum at which to solve: just inside and just outside each
// threshold's crossing as the quadratic model of the objective puts it, nearest first.
std::vector<double> planned_distances(const ProfileSettings& s, const ProfileAim& aim) {
  std::vector<double> plan;
  if (!(aim.curvature > 0)) return {aim.first_step};
  std::vector<double> T = s.thresholds;
  std::sort(T.begin(), T.end());
  for (double t : T) {
    const double d = std::sqrt((t - s.rss) * aim.curvature);
    plan.push_back(0.92 * d);
    plan.push_back(1.08 * d);
  }
  return plan;
}

}  // namespace

ProfileEnds profile(const LeastSquares& f, const Eigen::VectorXd& theta_hat, const Eigen::VectorXd& c,
                    const ProfileSettings& s, const ProfileAim& aim) {
  ProfileEnds ends;
  const std::size_t nt = s.thresholds.size();
  ends.lower.assign(nt, std::nullopt);
  ends.upper.assign(nt, std::nullopt);
  double top = s.rss, lowest = INFINITY;
  for (double T : s.thresholds) {
    top = std::max(top, T);
    lowest = std::min(lowest, T);
  }
  PlaneSolver w(f, theta_hat, c);
  const double v_hat = c.dot(theta_hat);
  for (int side : {-1, 1}) {
    // The first step is warm-started along the path's tangent at the optimum.
    Eigen::VectorXd along = aim.path.size() == theta_hat.size() ? Eigen::VectorXd(theta_hat + aim.path) : theta_hat;
    const double v_along = c.dot(along);
    std::vector<Step> steps{{v_hat, s.rss, w.start()}};
    if (v_along != v_hat) steps.insert(steps.begin(), Step{v_along, s.rss, w.reduce(along)});
    const std::vector<double> plan = planned_distances(s, aim);
    std::size_t next = 0;
    double last = 0;
    while (true) {
      double dv = next < plan.size() ? plan[next++] : 2 * std::max(last, 1e-3);
      if (dv <= last) continue;
      dv = std::min(dv, s.reach);
      const double v = v_hat + side * dv;
      // On the quadratic through the last three points while v is no farther beyond them
      // than they span, else on the line through the last two.
      const std::size_t ns = steps.size();
      const bool near = ns >= 3 && std::fabs(v - steps[ns - 1].v) <= std::fabs(steps[ns - 1].v - steps[ns - 3].v);
      const Eigen::VectorXd from = near ? through(steps[ns - 3], steps[ns - 2], steps[ns - 1], v)
                                        : between(steps[ns >= 2 ? ns - 2 : 0], steps.back(), v);
      const double g = s.plateau ? w.at_searching(v, from, lowest, s.other_starts)
                                 : w.at_or_from_known(v, from, steps.back().phi, top);
      steps.push_back({v, std::isfinite(g) ? g : INFINITY, w.phi()});
      last = dv;
      if (!(g < top) || dv >= s.reach) break;
    }
    if (v_along != v_hat) steps.erase(steps.begin());
    auto& out = side < 0 ? ends.lower : ends.upper;
    for (std::size_t k = 0; k < nt; ++k) {
      for (std::size_t i = 1; i < steps.size(); ++i) {
        if (steps[i].g > s.thresholds[k]) {
          out[k] = crossing(w, steps, i, s.thresholds[k]);
          break;
        }
      }
    }
  }
  return ends;
}

}  // namespace kin::analysis
