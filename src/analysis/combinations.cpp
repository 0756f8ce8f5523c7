#include "kinetics/analysis/combinations.hpp"

#include <Eigen/QR>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace kin::analysis {

namespace {

// A direction is determined when its interval spans less than a factor e each way.
inline constexpr double DETERMINED_HALF_WIDTH = 1.0;
// A product lies in the determined subspace when its share outside it is below this.
inline constexpr double ANGLE_TOLERANCE = 0.05;
inline constexpr int MAX_EXPONENT = 2;
inline constexpr int MAX_FACTORS = 3;
// Beyond this many free parameters (a joint fit with many per-curve ones) the products
// are not searched: their number grows as the cube of it.
inline constexpr int MAX_SEARCHED = 10;

struct Candidate {
  Eigen::VectorXd c;
  int complexity;  // the sum of the exponents' magnitudes
  int dimension;   // the sum of the magnitudes of the unit's exponents
  double off;
};

// Every exponent vector with at most MAX_FACTORS non-zero entries in [-2, 2], its first
// non-zero entry positive (rates over constants: Umax/KS, VM/KM) and its entries without
// a common divisor.
void enumerate(int p, std::vector<Eigen::VectorXd>& out) {
  std::vector<int> e(p, 0);
  auto rec = [&](auto&& self, int i, int factors) -> void {
    if (i == p) {
      int g = 0, last = 0;
      for (int v : e) {
        g = std::gcd(g, std::abs(v));
        if (v) last = v;
      }
      if (g == 1 && last > 0) out.push_back(Eigen::Map<Eigen::VectorXi>(e.data(), p).cast<double>());
      return;
    }
    for (int v = -MAX_EXPONENT; v <= MAX_EXPONENT; ++v) {
      if (v != 0 && factors == MAX_FACTORS) continue;
      e[i] = v;
      self(self, i + 1, factors + (v != 0));
    }
    e[i] = 0;
  };
  rec(rec, 0, 0);
}

}  // namespace

namespace {

// The exponents (a, b) of a product's unit (mg/L)^a h^b: every unit here is mg/L, 1/h,
// mg/L/h or the dimensionless mg/mg.
std::pair<int, int> dimension(const Eigen::VectorXd& c, const std::vector<std::string>& units) {
  int a = 0, b = 0;
  for (int j = 0; j < c.size(); ++j) {
    const int e = static_cast<int>(std::lround(c[j]));
    const std::string& u = units[j];
    if (u == "mg/L" || u == "mg/L/h") a += e;
    if (u == "1/h" || u == "mg/L/h") b -= e;
  }
  return {a, b};
}

}  // namespace

std::vector<Eigen::VectorXd> determined_products(const Spread& s, double rise,
                                                 const std::vector<std::string>& units) {
  std::vector<Eigen::VectorXd> chosen;
  const int p = static_cast<int>(s.directions.rows());
  if (p == 0 || p > MAX_SEARCHED || !(rise > 0) || s.singular_values.size() == 0) return chosen;
  std::vector<int> fixed;
  for (int k = 0; k < s.singular_values.size(); ++k)
    if (s.singular_values[k] > 0 && std::sqrt(rise) / s.singular_values[k] < DETERMINED_HALF_WIDTH) fixed.push_back(k);
  const int d = static_cast<int>(fixed.size());
  if (d == 0) return chosen;
  Eigen::MatrixXd U(p, d);
  for (int k = 0; k < d; ++k) U.col(k) = s.directions.col(fixed[k]);
  std::vector<Eigen::VectorXd> all;
  enumerate(p, all);
  std::vector<Candidate> ok;
  for (const Eigen::VectorXd& c : all) {
    const Eigen::VectorXd inside = U * (U.transpose() * c);
    const double off = (c - inside).norm() / c.norm();
    const auto [a, b] = dimension(c, units);
    if (off < ANGLE_TOLERANCE) ok.push_back({c, static_cast<int>(c.cwiseAbs().sum()), std::abs(a) + std::abs(b), off});
  }
  // Simplest first; among equally simple products, those of the simplest unit (VM/KM, a
  // rate constant, before KI*VM).
  std::stable_sort(ok.begin(), ok.end(), [](const Candidate& a, const Candidate& b) {
    if (a.complexity != b.complexity) return a.complexity < b.complexity;
    if (a.dimension != b.dimension) return a.dimension < b.dimension;
    return a.off < b.off;
  });
  Eigen::MatrixXd basis(p, 0);
  for (const Candidate& cand : ok) {
    Eigen::MatrixXd trial(p, basis.cols() + 1);
    trial << basis, cand.c;
    if (Eigen::ColPivHouseholderQR<Eigen::MatrixXd>(trial).rank() == trial.cols()) {
      basis = trial;
      chosen.push_back(cand.c);
      if (static_cast<int>(chosen.size()) == d) break;
    }
  }
  return chosen;
}

namespace {

std::string power(const std::string& name, int e) { return e == 1 ? name : name + "^" + std::to_string(e); }

}  // namespace

std::string product_expression(const Eigen::VectorXd& c, const std::vector<std::string>& names) {
  std::string num, den;
  for (int j = 0; j < c.size(); ++j) {
    const int e = static_cast<int>(std::lround(c[j]));
    if (e > 0) num += (num.empty() ? "" : "*") + power(names[j], e);
    if (e < 0) den += "/" + power(names[j], -e);
  }
  return (num.empty() ? "1" : num) + den;
}

std::string product_unit(const Eigen::VectorXd& c, const std::vector<std::string>& units) {
  const auto [a, b] = dimension(c, units);
  std::string s;
  if (a == 1) s = "mg/L";
  else if (a != 0) s = "(mg/L)^" + std::to_string(a);
  if (b > 0) s += (s.empty() ? "" : " ") + power("h", b);
  if (b < 0) s += (s.empty() ? "1" : "") + std::string("/") + power("h", -b);
  return s.empty() ? "1" : s;
}

}  // namespace kin::analysis
