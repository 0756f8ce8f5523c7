#include "kinetics/analysis/yield_starts.hpp"

#include <algorithm>
#include <cmath>

namespace kin::analysis {

namespace {

// The yields of the grid, as the biomass the whole substrate would make over X0: from a
// tenth of X0 to a thousandfold growth, in steps of sqrt(2).
inline constexpr double LEAST_FOLD = 0.1, MOST_FOLD = 1000, FOLD_STEP = 1.4142135623730951;
// Reweighting passes: the weights depend on q, which the previous pass estimated (a start
// needs no more: the fit polishes it).
inline constexpr int PASSES = 2;
// The smallest q kept, relative to the q of a saturation constant equal to S0: a curve
// that fits best without saturation starts just inside the valley where KS runs to 0.
inline constexpr double SMALLEST_Q = 1e-4;
// The valleys of the yield profile that give starts, and the golden-section steps that
// place each start between its neighbours on the grid (to 6% of the yield).
inline constexpr int VALLEYS = 3;
inline constexpr int GOLDEN_STEPS = 6;
// Where the best line has no saturation, the linearised equation may miss a small
// constant that the curve's end still shows: starts with the constant held at these
// fractions of the constant of q at S0 as well.
inline constexpr double SMALL_CONSTANTS[] = {0.01, 0.1};

struct Point {
  double t, used, log_ratio, inv_s;  // t, S0 - S, ln(S0/S), 1/S
};

struct Line {
  double yld = 0, k = 0, umax = 0, sse = INFINITY;
  bool floored = false;  // q at its floor: no saturation
};

class YieldProfile {
 public:
  YieldProfile(const Curve& c, bool brelkan) : s0_(c.s0), x0_(c.second), brelkan_(brelkan) {
    for (std::size_t i = 0; i < c.t.size() && i < c.c.size(); ++i)
      // Only observations strictly between 0 and S0 say how far the growth has gone.
      if (c.t[i] > 0 && c.c[i] > 0 && c.c[i] < s0_) points_.push_back({c.t[i], s0_ - c.c[i], std::log(s0_ / c.c[i]), 1 / c.c[i]});
  }
  bool usable() const { return points_.size() >= 3; }

  // Umax and q minimising sum w (Umax t - q g - a)^2 for this yield, each term weighted by
  // 1/(dF/dS)^2 at the previous pass's q so that it measures a concentration error; the
  // sum of those errors squared is the line's sse.
  Line at(double yld) {
    logs(yld);
    // The first weights take the q of a saturation constant equal to S0.
    const double floor = SMALLEST_Q * q_s0(yld);
    double q = q_s0(yld), umax = 0;
    bool floored = false;
    for (int pass = 0; pass < PASSES; ++pass) {
      if (!solve(yld, std::max(q, floor), umax, q)) return {};
      floored = q < floor;
      if (floored) {
        q = floor;
        umax = rate_alone(yld, q);
      }
    }
    Line line = finish(yld, q, umax);
    line.floored = floored;
    return line;
  }

  // The line with q held at share of the q of a saturation constant equal to S0.
  Line held(double yld, double share) {
    logs(yld);
    const double q = share * q_s0(yld);
    return finish(yld, q, rate_alone(yld, q));
  }

 private:
  // What each observation gives for this yield, the same in every pass: ln(XB/X0), g and
  // YLD/XB.
  void logs(double yld) {
    a_.resize(points_.size());
    g_.resize(points_.size());
    p_.resize(points_.size());
    for (std::size_t i = 0; i < points_.size(); ++i) {
      a_[i] = std::log1p(yld * points_[i].used / x0_);
      g_[i] = brelkan_ ? points_[i].log_ratio : a_[i] + points_[i].log_ratio;
      p_[i] = yld / (x0_ + yld * points_[i].used);
    }
  }
  // q of a saturation constant equal to S0 (BRELKAN: KC X0 = S0).
  double q_s0(double yld) const { return brelkan_ ? s0_ * yld / x0_ : s0_ * yld / (x0_ + yld * s0_); }
  Line finish(double yld, double q, double umax) const {
    Line line;
    line.yld = yld;
    line.umax = umax;
    line.k = brelkan_ ? q / yld : q * (x0_ + yld * s0_) / yld;
    if (!(umax > 0) || !std::isfinite(umax) || !(line.k > 0) || !std::isfinite(line.k)) return {};
    line.sse = 0;
    for (std::size_t i = 0; i < points_.size(); ++i) {
      const double e = (umax * points_[i].t - q * g(i) - a_[i]) / slope(yld, q, i);
      line.sse += e * e;
    }
    return line;
  }

  double g(std::size_t i) const { return g_[i]; }
  // -dF/dS at the observation: (1 + q) YLD/XB + q/S for VARSO, YLD/XB + q/S for BRELKAN.
  double slope(double, double q, std::size_t i) const {
    return (brelkan_ ? p_[i] : (1 + q) * p_[i]) + q * points_[i].inv_s;
  }
  bool solve(double yld, double qw, double& umax, double& q) const {
    double stt = 0, stg = 0, sgg = 0, sta = 0, sga = 0;
    for (std::size_t i = 0; i < points_.size(); ++i) {
      const double s = slope(yld, qw, i), w = 1 / (s * s), t = points_[i].t, gi = g(i);
      stt += w * t * t;
      stg += w * t * gi;
      sgg += w * gi * gi;
      sta += w * t * a_[i];
      sga += w * gi * a_[i];
    }
    const double det = stt * sgg - stg * stg;
    if (!(det > 0)) return false;
    umax = (sta * sgg - stg * sga) / det;
    q = (sta * stg - stt * sga) / det;
    return std::isfinite(umax) && std::isfinite(q);
  }
  // Umax with q held: no saturation to speak of.
  double rate_alone(double yld, double q) const {
    double stt = 0, sty = 0;
    for (std::size_t i = 0; i < points_.size(); ++i) {
      const double s = slope(yld, q, i), w = 1 / (s * s), t = points_[i].t;
      stt += w * t * t;
      sty += w * t * (a_[i] + q * g(i));
    }
    return sty / stt;
  }

  double s0_, x0_;
  bool brelkan_;
  std::vector<Point> points_;
  std::vector<double> a_, g_, p_;  // per observation, for the present yield (logs())
};

// The lowest line between two yields of the grid, by golden sections in ln YLD.
Line golden(YieldProfile& profile, double lo, double hi, Line best) {
  const double r = 0.6180339887498949;
  double a = std::log(lo), b = std::log(hi);
  double x1 = b - r * (b - a), x2 = a + r * (b - a);
  Line l1 = profile.at(std::exp(x1)), l2 = profile.at(std::exp(x2));
  for (int i = 0; i < GOLDEN_STEPS; ++i) {
    if (l1.sse < l2.sse) {
      b = x2;
      x2 = x1;
      l2 = l1;
      x1 = b - r * (b - a);
      l1 = profile.at(std::exp(x1));
    } else {
      a = x1;
      x1 = x2;
      l1 = l2;
      x2 = a + r * (b - a);
      l2 = profile.at(std::exp(x2));
    }
  }
  for (const Line& l : {l1, l2})
    if (l.sse < best.sse) best = l;
  return best;
}

}  // namespace

std::vector<std::vector<double>> yield_line_starts(const Curve& curve, bool brelkan) {
  std::vector<std::vector<double>> out;
  if (!(curve.s0 > 0) || !(curve.second > 0) || !std::isfinite(curve.s0) || !std::isfinite(curve.second)) return out;
  YieldProfile profile(curve, brelkan);
  if (!profile.usable()) return out;
  std::vector<Line> grid;
  for (double fold = LEAST_FOLD; fold < MOST_FOLD * 1.001; fold *= FOLD_STEP)
    grid.push_back(profile.at(fold * curve.second / curve.s0));
  // The grid's local minima, lowest first, each placed between its neighbours.
  std::vector<std::size_t> minima;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    const bool left = i == 0 || grid[i].sse < grid[i - 1].sse;
    const bool right = i + 1 == grid.size() || grid[i].sse <= grid[i + 1].sse;
    if (left && right && std::isfinite(grid[i].sse)) minima.push_back(i);
  }
  std::sort(minima.begin(), minima.end(), [&](auto a, auto b) { return grid[a].sse < grid[b].sse; });
  if (minima.size() > VALLEYS) minima.resize(VALLEYS);
  for (const std::size_t i : minima) {
    const double yld = grid[i].yld;
    const Line best = golden(profile, yld / FOLD_STEP, yld * FOLD_STEP, grid[i]);
    out.push_back({best.k, best.yld, best.umax});
    if (best.floored)
      for (const double share : SMALL_CONSTANTS) {
        const Line held = profile.held(best.yld, share);
        if (std::isfinite(held.sse)) out.push_back({held.k, held.yld, held.umax});
      }
  }
  return out;
}

}  // namespace kin::analysis
