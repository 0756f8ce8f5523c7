#include "kinetics/analysis/bisquare_optimum.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "kinetics/analysis/minimiser.hpp"

namespace kin::analysis {

namespace {

inline constexpr int REWEIGHTINGS = 20;
inline constexpr int POLISHES = 16;
inline constexpr double EDGES[4] = {0.05, 0.5, 0.005, 0.2};
inline constexpr int SIMPLEX_STEPS = 400;

// Levenberg-Marquardt from x on g; x is left at its end, the cost returned.
template <class G>
double refined(const G& g, Eigen::VectorXd& x) {
  Minimiser<G> lm;
  return lm.run(g, x).final_cost;
}

// Nelder-Mead on f.value in log-parameters from x, first edges of `edge`; x is left at the
// best vertex, its value returned.
double simplex(const LeastSquares& f, Eigen::VectorXd& x, double edge) {
  const int n = static_cast<int>(x.size());
  std::vector<Eigen::VectorXd> v(n + 1, x);
  std::vector<double> fv(n + 1);
  for (int i = 0; i < n; ++i) v[i + 1][i] += edge;
  for (int i = 0; i <= n; ++i) fv[i] = f.value(v[i].data());
  std::vector<int> o(n + 1);
  for (int step = 0; step < SIMPLEX_STEPS; ++step) {
    std::iota(o.begin(), o.end(), 0);
    std::sort(o.begin(), o.end(), [&](int a, int b) { return fv[a] < fv[b]; });
    if (!(fv[o[n]] - fv[o[0]] > 1e-15 * std::fabs(fv[o[0]]))) break;
    Eigen::VectorXd centre = Eigen::VectorXd::Zero(n);
    for (int k = 0; k < n; ++k) centre += v[o[k]] / n;
    auto along = [&](double a) { return Eigen::VectorXd(centre + a * (v[o[n]] - centre)); };
    const Eigen::VectorXd xr = along(-1);
    const double fr = f.value(xr.data());
    if (fr < fv[o[0]]) {
      const Eigen::VectorXd xe = along(-2);
      const double fe = f.value(xe.data());
      v[o[n]] = fe < fr ? xe : xr;
      fv[o[n]] = std::min(fe, fr);
    } else if (fr < fv[o[n - 1]]) {
      v[o[n]] = xr;
      fv[o[n]] = fr;
    } else {
      const Eigen::VectorXd xc = along(fr < fv[o[n]] ? -0.5 : 0.5);
      const double fc = f.value(xc.data());
      if (fc < std::min(fr, fv[o[n]])) {
        v[o[n]] = xc;
        fv[o[n]] = fc;
      } else {
        for (int k = 1; k <= n; ++k) {
          v[o[k]] = v[o[0]] + 0.5 * (v[o[k]] - v[o[0]]);
          fv[o[k]] = f.value(v[o[k]].data());
        }
      }
    }
  }
  const int b = static_cast<int>(std::min_element(fv.begin(), fv.end()) - fv.begin());
  x = v[b];
  return fv[b];
}

// The unweighted optimum from the best starts, then least squares with the weights held
// at the last point, again and again: the reweighted fit's fixed point.
Eigen::VectorXd reweighted(const Problem& problem, const ParameterSlots& slots, const LeastSquares& f,
                           const std::vector<Eigen::VectorXd>& starts) {
  Problem plain = problem;
  plain.weighting = Weighting::none;
  const LeastSquares g(plain, slots);
  Eigen::VectorXd x = best_fit(g, starts, 2).theta;
  for (int i = 0; i < REWEIGHTINGS && x.allFinite(); ++i) {
    std::vector<double> w = f.bisquare_weights(x.data());
    if (w.empty()) break;
    const LeastSquares held(plain, slots, std::move(w));
    Eigen::VectorXd next = x;
    refined(held, next);
    if (!next.allFinite() || (next - x).cwiseAbs().maxCoeff() < 1e-10) {
      if (next.allFinite()) x = next;
      break;
    }
    x = next;
  }
  return x;
}

}  // namespace

Optimum bisquare_optimum(const Problem& problem, const ParameterSlots& slots, const LeastSquares& f,
                         const std::vector<Eigen::VectorXd>& starts, Optimum best) {
  std::vector<Eigen::VectorXd> all = starts;
  const Eigen::VectorXd irls = reweighted(problem, slots, f, starts);
  if (irls.size() == slots.nfree && irls.allFinite()) all.insert(all.begin(), irls);
  Eigen::VectorXd x = best.theta;
  double value = f.value(x.data());
  for (Eigen::VectorXd s : all) {
    const double v = refined(f, s);
    if (v < value && s.allFinite()) {
      value = v;
      x = s;
    }
  }
  // Polish: the simplex steps over kinks Levenberg-Marquardt stops at, and LM finishes.
  // The neighbouring basins (another choice of rejected observations) from points around
  // the best, each parameter moved by a factor e^(+-1/2).
  const Eigen::VectorXd centre = x;
  for (int j = 0; j < centre.size(); ++j)
    for (double d : {-0.5, 0.5}) {
      Eigen::VectorXd s = centre;
      s[j] += d;
      const double v = refined(f, s);
      if (v < value && s.allFinite()) {
        value = v;
        x = s;
      }
    }
  // Simplices of four sizes in turn, until a round of all four gains nothing.
  for (int i = 0, idle = 0; i < POLISHES && idle < 4; ++i) {
    Eigen::VectorXd y = x;
    simplex(f, y, EDGES[i % 4]);
    const double v = refined(f, y);
    if (v < value * (1 - 1e-14) && y.allFinite()) {
      value = v;
      x = y;
      idle = 0;
    } else {
      ++idle;
    }
  }
  if (value < best.summary.final_cost || !std::isfinite(best.summary.final_cost)) {
    best.theta = x;
    best.summary.final_cost = value;
  }
  return best;
}

}  // namespace kin::analysis
