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

// Curves fitted together, every parameter shared, none held.
struct Fit {
  std::string model;
  std::vector<Curve> curves;

  double rss(const std::vector<double>& p) const {
    double s = 0;
    for (const Curve& c : curves)
      for (std::size_t i = 0; i < c.t.size(); ++i) {
        const double e = c.c[i] - concentration(model, p.data(), c.s0, c.second, c.t[i]);
        s += e * e;
      }
    return std::isfinite(s) ? s : INFINITY;
  }
  int n() const {
    int m = 0;
    for (const Curve& c : curves) m += static_cast<int>(c.t.size());
    return m;
  }
};

// What a profile holds: parameter `pivot` set from the others so that the held function
// takes `value` (a parameter itself: solve returns value).
struct Held {
  int pivot = 0;
  std::function<double(const std::vector<double>& p, double value)> solve;
};

inline Held parameter(int j) {
  return {j, [](const std::vector<double>&, double value) { return value; }};
}

struct Profile {
  const Fit& fit;
  Held held;
  int np;

  // The natural parameters from the free log-parameters phi (every one but the pivot).
  bool expand(const double* phi, double value, std::vector<double>& p) const {
    p.assign(np, 0);
    for (int j = 0, i = 0; j < np; ++j)
      if (j != held.pivot) p[j] = std::exp(phi[i++]);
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
      int i = 0;
      for (const Curve& c : pr->fit.curves)
        for (std::size_t m = 0; m < c.t.size(); ++m, ++i) {
          e[i] = ok ? c.c[m] - concentration(pr->fit.model, p.data(), c.s0, c.second, c.t[m]) : 1e10;
          if (!std::isfinite(e[i])) e[i] = 1e10;
        }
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

  // The profile's value: the least objective found from every point of two grids around
  // each centre (natural parameters), decades out to 4 and every third decade out to 12,
  // screened, the best few refined, the centres too.
  double at(double value, const std::vector<std::vector<double>>& centres, int refine = 12) const {
    std::vector<std::pair<double, std::vector<double>>> screened;
    const int free = np - 1;
    for (const std::vector<double>& centre : centres) {
      std::vector<double> base;
      for (int j = 0; j < np; ++j)
        if (j != held.pivot) base.push_back(std::log(centre[j]));
      screened.emplace_back(at_phi(base, value), base);
      for (const auto& [reach, step] : {std::pair{4, 1}, std::pair{12, 3}}) {
        std::vector<int> k(free, -reach);
        while (free > 0) {
          std::vector<double> phi = base;
          for (int i = 0; i < free; ++i) phi[i] += k[i] * std::log(10.0);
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
    // The best screened points, each at least a factor 3 from those taken before it.
    for (const auto& [g, phi] : screened) {
      if (static_cast<int>(tries.size()) == refine) break;
      const bool near = std::any_of(tries.begin(), tries.end(), [&](const std::vector<double>& t) {
        for (std::size_t i = 0; i < t.size(); ++i)
          if (std::fabs(t[i] - phi[i]) > std::log(3.0)) return false;
        return true;
      });
      if (!near) tries.push_back(phi);
    }
    // The centres themselves are always refined.
    for (const std::vector<double>& centre : centres) {
      std::vector<double> base;
      for (int j = 0; j < np; ++j)
        if (j != held.pivot) base.push_back(std::log(centre[j]));
      tries.push_back(base);
    }
    for (std::vector<double>& phi : tries) best = std::min(best, minimise(phi, value));
    return best;
  }
};

}  // namespace kin::analysis::reference
