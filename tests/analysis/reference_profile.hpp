#pragma once
// An independent profile of the least-squares objective, to hold the analysis's interval
// ends against. Nothing here shares code with the analysis: S(t) is the root of the
// integrated rate equation written out below, found by TOMS 748 in
// y = ln(S/S0); the minimiser is Ceres' general Problem with central differences, in
// log-parameters, from a grid of starts around given points and from the points
// themselves, keeping the best.

#include <boost/math/tools/toms748_solve.hpp>
#include <ceres/ceres.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kinetics/analysis.hpp"

namespace kin::analysis::reference {

using Real = double;

// The integrated rate equation of each model as F(S) = 0, F decreasing in S with
// F(S0) = -rate t, in y = ln(S/S0) <= 0 (ln(S0/S) = -y, S0 - S = -S0 expm1(y)).
inline Real zero_function(const std::string& model, const double* p, Real s0, Real second, Real t, Real y) {
  const Real L = -y;
  const Real used = -s0 * std::expm1(y);
  if (model == "solkar") return p[0] * L + used - p[1] * t;
  if (model == "pivraxen") {
    const Real S = s0 * std::exp(y);
    return p[0] * L + used + used * (s0 + S) / (2 * Real(p[1])) - p[2] * t;
  }
  if (model == "querval") return p[1] * L + (1 + second / p[0]) * used - p[2] * t;
  if (model == "fadriel") return p[1] * (1 + second / p[0]) * L + used - p[2] * t;
  // The two-parameter law in the time tau = (1 - e^(-kinact t))/kinact.
  // (An estimate run off to kinact = 0 leaves tau = t.)
  if (model == "inactivation") return p[0] * L + used - p[1] * (p[2] > 0 ? -std::expm1(-p[2] * t) / p[2] : t);
  // K' ln(S0/S) + a (S0 - S) = Umax t with K' = KS (1 + S0/KP), a = 1 - KS/KP.
  if (model == "product-inhibition") return p[0] * (1 + s0 / p[2]) * L + (1 - p[0] / p[2]) * used - p[1] * t;
  const Real lx = std::log1p(p[1] * used / second);
  if (model == "brelkan") return lx + Real(p[0]) * p[1] * L - p[2] * t;
  const Real Q = Real(p[0]) * p[1] / (second + Real(p[1]) * s0);
  return (1 + Q) * lx + Q * L - p[2] * t;
}

// The model concentration at t: the root of F in (0, S0], 0 when used up before t.
inline double concentration(const std::string& model, const double* p, double s0, double second, double t) {
  auto f = [&](Real y) { return zero_function(model, p, s0, second, t, y); };
  const Real hi = 0, lo = -11000;
  const Real fhi = f(hi), flo = f(lo);
  if (!(fhi < 0)) return s0;
  if (!(flo > 0)) return 0;
  std::uintmax_t iterations = 200;
  const auto root =
      boost::math::tools::toms748_solve(f, lo, hi, flo, fhi, boost::math::tools::eps_tolerance<Real>(50), iterations);
  return static_cast<double>(s0 * std::exp((root.first + root.second) / 2));
}

inline int law_parameters(const std::string& model) { return model == "solkar" ? 2 : 3; }

// Curves fitted together. The parameters are laid out in the law's order, a shared one
// once and a per-curve one once per curve (the order the analysis lists them in); with
// weights, each observation's residual counts with its weight.
struct Fit {
  std::string model;
  std::vector<Curve> curves;
  std::vector<bool> shared = {};    // per law parameter; empty: all shared
  std::vector<double> weights = {};  // per observation, curve after curve; empty: all 1

  bool is_shared(int j) const { return shared.empty() || curves.size() == 1 || shared[j]; }
  int np() const {
    int m = 0;
    for (int j = 0; j < law_parameters(model); ++j) m += is_shared(j) ? 1 : static_cast<int>(curves.size());
    return m;
  }
  // The law's parameters on curve k from the laid-out ones.
  std::vector<double> on_curve(const std::vector<double>& p, std::size_t k) const {
    std::vector<double> q;
    for (int j = 0, at = 0; j < law_parameters(model); ++j) {
      q.push_back(p[at + (is_shared(j) ? 0 : k)]);
      at += is_shared(j) ? 1 : static_cast<int>(curves.size());
    }
    return q;
  }
  // Each observation's residual, scaled by the root of its weight.
  std::vector<double> residuals(const std::vector<double>& p) const {
    std::vector<double> e;
    for (std::size_t k = 0; k < curves.size(); ++k) {
      const Curve& c = curves[k];
      const std::vector<double> q = on_curve(p, k);
      for (std::size_t i = 0; i < c.t.size(); ++i) {
        const double w = weights.empty() ? 1.0 : weights[e.size()];
        e.push_back(std::sqrt(w) * (c.c[i] - concentration(model, q.data(), c.s0, c.second, c.t[i])));
      }
    }
    return e;
  }
  double rss(const std::vector<double>& p) const {
    double s = 0;
    for (double e : residuals(p)) s += e * e;
    return std::isfinite(s) ? s : INFINITY;
  }
  int n() const {
    int m = 0;
    for (const Curve& c : curves) m += static_cast<int>(c.t.size());
    return m;
  }
};

// What a profile holds: parameter `pivot` set from the others so that the held function
// takes `value` (a parameter itself: solve returns value). No pivot (-1): nothing held,
// the profile's value is the minimum itself.
struct Held {
  int pivot = 0;
  std::function<double(const std::vector<double>& p, double value)> solve;
};

inline Held parameter(int j) {
  return {j, [](const std::vector<double>&, double value) { return value; }};
}

inline Held nothing() { return {-1, nullptr}; }

struct Profile {
  const Fit& fit;
  Held held;
  int np;

  // The natural parameters from the free log-parameters phi (every one but the pivot).
  bool expand(const double* phi, double value, std::vector<double>& p) const {
    p.assign(np, 0);
    for (int j = 0, i = 0; j < np; ++j)
      if (j != held.pivot) p[j] = std::exp(phi[i++]);
    if (held.pivot < 0) return true;
    p[held.pivot] = held.solve(p, value);
    return p[held.pivot] > 0 && std::isfinite(p[held.pivot]);
  }

  struct Residuals {
    const Profile* pr;
    double value;
    bool operator()(double const* const* phi, double* e) const {
      std::vector<double> p;
      // Where the held function leaves no positive pivot, a wall of residuals (a failed
      // evaluation would do the same, with a warning in the log).
      const bool ok = pr->expand(phi[0], value, p);
      const std::vector<double> r = ok ? pr->fit.residuals(p) : std::vector<double>(pr->fit.n(), 1e10);
      for (std::size_t i = 0; i < r.size(); ++i) e[i] = std::isfinite(r[i]) ? r[i] : 1e10;
      return true;
    }
  };

  double at_phi(std::vector<double> phi, double value) const {
    std::vector<double> p;
    if (!expand(phi.data(), value, p)) return INFINITY;
    return fit.rss(p);
  }

  double minimise(std::vector<double>& phi, double value) const {
    if (phi.empty()) return at_phi(phi, value);
    ceres::Problem problem;
    auto* cost = new ceres::DynamicNumericDiffCostFunction<Residuals, ceres::CENTRAL>(new Residuals{this, value});
    cost->AddParameterBlock(static_cast<int>(phi.size()));
    cost->SetNumResiduals(fit.n());
    problem.AddResidualBlock(cost, nullptr, phi.data());
    ceres::Solver::Options o;
    o.linear_solver_type = ceres::DENSE_QR;
    o.max_num_iterations = 200;
    o.function_tolerance = 1e-13;
    o.gradient_tolerance = 1e-14;
    o.parameter_tolerance = 1e-12;
    o.num_threads = 1;
    o.logging_type = ceres::SILENT;
    ceres::Solver::Summary summary;
    ceres::Solve(o, &problem, &summary);
    return at_phi(phi, value);
  }

  // The profile's value: the least objective found from every point of grids around each
  // centre (natural parameters) out to 12 decades, screened, the best few refined, the
  // centres too.
  // With argmin, the natural parameters where the least value was found.
  double at(double value, const std::vector<std::vector<double>>& centres, int refine = 12,
            std::vector<double>* argmin = nullptr) const {
    std::vector<std::pair<double, std::vector<double>>> screened;
    const int free = held.pivot < 0 ? np : np - 1;
    // In half-decades: every half-decade out to 2 decades, every decade out to 4 and every
    // third out to 12; with three axes or more every decade out to 2, every second out to 4
    // and every sixth out to 12, or the grid would outgrow the refinements.
    const std::vector<std::pair<int, int>> reaches =
        free >= 3 ? std::vector<std::pair<int, int>>{{4, 2}, {8, 4}, {24, 12}}
                  : std::vector<std::pair<int, int>>{{4, 1}, {8, 2}, {24, 6}};
    for (const std::vector<double>& centre : centres) {
      std::vector<double> base;
      for (int j = 0; j < np; ++j)
        if (j != held.pivot) base.push_back(std::log(centre[j]));
      screened.emplace_back(at_phi(base, value), base);
      for (const auto& [reach, step] : reaches) {
        std::vector<int> k(free, -reach);
        while (free > 0) {
          std::vector<double> phi = base;
          for (int i = 0; i < free; ++i) phi[i] += k[i] * std::log(10.0) / 2;
          screened.emplace_back(at_phi(phi, value), phi);
          int i = 0;
          for (; i < free; ++i) {
            if ((k[i] += step) <= reach) break;
            k[i] = -reach;
          }
          if (i == free) break;
        }
      }
    }
    std::stable_sort(screened.begin(), screened.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    double best = INFINITY;
    std::vector<std::vector<double>> tries;
    // The best screened points, each at least a factor 3 from those taken before it in some
    // parameter and with a curve of its own: along a direction the data hardly see (a rate
    // constant far below the times' reach) the grid's points all draw the same curve, and
    // refining each of them again would crowd out the points of another valley.
    std::vector<std::vector<double>> drawn;
    for (const auto& [g, phi] : screened) {
      if (static_cast<int>(tries.size()) == refine || !std::isfinite(g)) break;
      const bool near = std::any_of(tries.begin(), tries.end(), [&](const std::vector<double>& t) {
        for (std::size_t i = 0; i < t.size(); ++i)
          if (std::fabs(t[i] - phi[i]) > std::log(3.0)) return false;
        return true;
      });
      if (near) continue;
      std::vector<double> p;
      expand(phi.data(), value, p);
      std::vector<double> e = fit.residuals(p);
      const bool same = std::any_of(drawn.begin(), drawn.end(), [&](const std::vector<double>& d) {
        double gap = 0;
        for (std::size_t i = 0; i < e.size(); ++i) gap += (e[i] - d[i]) * (e[i] - d[i]);
        return gap <= 1e-3 * g;
      });
      if (same) continue;
      tries.push_back(phi);
      drawn.push_back(std::move(e));
    }
    // The centres themselves are always refined.
    for (const std::vector<double>& centre : centres) {
      std::vector<double> base;
      for (int j = 0; j < np; ++j)
        if (j != held.pivot) base.push_back(std::log(centre[j]));
      tries.push_back(base);
    }
    for (std::vector<double>& phi : tries) {
      const double g = minimise(phi, value);
      if (g < best) {
        best = g;
        if (argmin) expand(phi.data(), value, *argmin);
      }
    }
    return best;
  }
};

}  // namespace kin::analysis::reference
