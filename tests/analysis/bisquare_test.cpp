// Bisquare fits minimise what they say they do: the sum of w r^2 with w = (1 - u^2)^2,
// u = r/(6 mean|r|) per curve, w = 0 beyond |u| = 1, held over seeded curves with outliers
// against small moves in every log-parameter and a Nelder-Mead search from a grid of
// starts, both written here on the laws integrated here.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "analysis/generated.hpp"
#include "analysis/nelder_mead.hpp"

namespace ka = kin::analysis;
using ka::testing::profiled;
using ka::testing::single;
using ka::testing::times;

namespace {

// a ln(S0/S) + b (S0 - S) + c (S0^2 - S^2) = V t, solved for y = ln S by Newton's method
// from ln S0: the left side less V t is decreasing and concave in y, so the steps approach
// the root from above without overshooting it.
double integrated(double a, double b, double c, double v, double s0, double t) {
  const double y0 = std::log(s0);
  double y = y0;
  for (int i = 0; i < 100; ++i) {
    const double S = std::exp(y);
    const double g = a * (y0 - y) + b * (s0 - S) + c * (s0 * s0 - S * S) - v * t;
    const double dg = -a - b * S - 2 * c * S * S;
    const double next = y - g / dg;
    if (!(next > -700)) return 0;
    if (std::fabs(next - y) < 1e-15 * std::max(1.0, std::fabs(y))) return std::exp(next);
    y = next;
  }
  return std::exp(y);
}

double model_at(const std::string& law, const std::vector<double>& p, double s0, double t) {
  if (law == "solkar") return integrated(p[0], 1, 0, p[1], s0, t);
  return integrated(p[0], 1, 1 / (2 * p[1]), p[2], s0, t);  // pivraxen
}

// The bisquare objective of one curve at the natural parameters.
double bisquare(const std::string& law, const std::vector<double>& p, const ka::Curve& c) {
  std::vector<double> r;
  double mean = 0;
  for (std::size_t i = 0; i < c.t.size(); ++i) {
    r.push_back(c.c[i] - model_at(law, p, c.s0, c.t[i]));
    mean += std::fabs(r.back()) / c.t.size();
  }
  double sum = 0;
  for (double e : r) {
    const double u = e / (6 * mean);
    if (std::fabs(u) < 1) sum += (1 - u * u) * (1 - u * u) * e * e;
  }
  return sum;
}

struct BisquareCase {
  std::string law;
  std::vector<double> truth;
  double s0;
  int n;
  double last, noise;
};

ka::Curve with_outliers(const BisquareCase& bc, unsigned seed) {
  ka::Curve c = ka::testing::generated(bc.law.c_str(), bc.truth, bc.s0, 0, times(bc.n, bc.last), bc.noise, seed);
  std::mt19937 rng(seed + 1000);
  std::uniform_int_distribution<int> at(0, bc.n - 1);
  for (int k = 0; k < 2; ++k) c.c[at(rng)] += (k ? -1 : 1) * 8 * bc.noise * (1 + (rng() % 3));
  return c;
}

}  // namespace

TEST(Bisquare, TheOptimumIsAMinimumOfTheStatedObjective) {
  const std::vector<BisquareCase> cases = {{"solkar", {30, 5}, 100, 20, 30, 0.5},
                                           {"pivraxen", {20, 150, 25}, 300, 30, 20, 2.0}};
  int lower_nearby = 0, lower_far = 0, fits = 0;
  for (const BisquareCase& bc : cases) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
      const ka::Curve c = with_outliers(bc, seed);
      const ka::Result r = ka::analyse(single(bc.law.c_str(), c, ka::Weighting::bisquare), profiled());
      ASSERT_NE(r.termination, ka::Termination::failed) << r.message;
      ++fits;
      std::vector<double> theta;
      for (const auto& p : r.parameters) theta.push_back(std::log(p.value));
      auto f = [&](const std::vector<double>& th) {
        std::vector<double> p;
        for (double v : th) p.push_back(std::exp(v));
        return bisquare(bc.law, p, c);
      };
      const double at = f(theta);
      EXPECT_NEAR(at, r.rss, 1e-9 * r.rss) << bc.law << " " << seed << ": the objective stated";
      // Small moves in each log-parameter.
      for (std::size_t j = 0; j < theta.size(); ++j)
        for (double d : {-1e-5, 1e-5}) {
          std::vector<double> moved = theta;
          moved[j] += d;
          if (f(moved) < at * (1 - 1e-10)) {
            ++lower_nearby;
            ADD_FAILURE() << bc.law << " seed " << seed << ": lower at a move of " << d << " in parameter " << j;
          }
        }
      // Nelder-Mead from the optimum and from points around the truth, to five figures: the
      // objective has many basins a few parts in a million apart, one for each choice of
      // the observations it rejects.
      std::vector<std::vector<double>> starts = {theta};
      for (double g : {-0.7, 0.7}) {
        std::vector<double> s;
        for (std::size_t j = 0; j < bc.truth.size(); ++j) s.push_back(std::log(bc.truth[j]) + (j % 2 ? -g : g));
        starts.push_back(s);
      }
      double best = INFINITY;
      for (const auto& s : starts) best = std::min(best, f(ka::testing::nelder_mead(f, s)));
      if (best < at * (1 - 1e-5)) {
        ++lower_far;
        ADD_FAILURE() << bc.law << " seed " << seed << ": Nelder-Mead finds " << best << " below " << at;
      }
    }
  }
  EXPECT_EQ(lower_nearby + lower_far, 0) << "of " << fits << " fits";
}

TEST(Bisquare, StandardErrorsAreThoseOfLeastSquaresWithTheWeightsHeldAtTheOptimum) {
  const BisquareCase bc{"solkar", {30, 5}, 100, 20, 30, 0.5};
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const ka::Curve c = with_outliers(bc, seed);
    const ka::Result r = ka::analyse(single("solkar", c, ka::Weighting::bisquare), profiled());
    std::vector<double> p;
    for (const auto& q : r.parameters) p.push_back(q.value);
    // The weights at the optimum, then J of sqrt(w) S by central differences.
    std::vector<double> res, w;
    double mean = 0;
    for (std::size_t i = 0; i < c.t.size(); ++i) {
      res.push_back(c.c[i] - model_at("solkar", p, c.s0, c.t[i]));
      mean += std::fabs(res.back()) / c.t.size();
    }
    double wss = 0;
    for (double e : res) {
      const double u = e / (6 * mean);
      w.push_back(std::fabs(u) < 1 ? (1 - u * u) * (1 - u * u) : 0.0);
      wss += w.back() * e * e;
    }
    const int n = static_cast<int>(c.t.size());
    Eigen::MatrixXd J(n, 2);
    for (int j = 0; j < 2; ++j) {
      std::vector<double> up = p, down = p;
      up[j] *= 1 + 1e-6;
      down[j] *= 1 - 1e-6;
      for (int i = 0; i < n; ++i)
        J(i, j) = std::sqrt(w[i]) * (model_at("solkar", up, c.s0, c.t[i]) - model_at("solkar", down, c.s0, c.t[i])) /
                  (2e-6 * p[j]);
    }
    const Eigen::MatrixXd cov = wss / (n - 2) * (J.transpose() * J).inverse();
    for (int j = 0; j < 2; ++j) {
      ASSERT_TRUE(r.parameters[j].se) << seed;
      EXPECT_NEAR(*r.parameters[j].se / std::sqrt(cov(j, j)), 1, 1e-4) << seed << " " << r.parameters[j].name;
    }
  }
}
