#include "kinetics/analysis/spread.hpp"

#include <Eigen/SVD>
#include <cmath>

namespace kin::analysis {

Spread spread(const Eigen::MatrixXd& J, double s2) {
  Spread out;
  const int p = static_cast<int>(J.cols());
  out.se.assign(p, std::nullopt);
  out.correlation.assign(p, std::vector<std::optional<double>>(p));
  out.covariance = Eigen::MatrixXd::Zero(p, p);
  if (p == 0 || J.rows() == 0 || !J.allFinite()) return out;
  // Only V: the left vectors are never used, and forming them is most of the work.
  Eigen::JacobiSVD<Eigen::MatrixXd> svd(J, Eigen::ComputeThinV);
  out.singular_values = svd.singularValues();
  out.directions = svd.matrixV();
  const double top = out.singular_values.size() ? out.singular_values[0] : 0;
  std::vector<bool> touches_null(p, false);
  for (int k = 0; k < out.singular_values.size(); ++k) {
    const Eigen::VectorXd v = out.directions.col(k);
    const double sv = out.singular_values[k];
    if (top > 0 && sv > RANK_TOLERANCE * top) {
      out.covariance += (s2 / (sv * sv)) * v * v.transpose();
    } else {
      for (int i = 0; i < p; ++i)
        if (v[i] * v[i] > 1e-6) touches_null[i] = true;
    }
  }
  for (int i = 0; i < p; ++i)
    if (!touches_null[i] && out.covariance(i, i) > 0) out.se[i] = std::sqrt(out.covariance(i, i));
  for (int i = 0; i < p; ++i)
    for (int j = 0; j < p; ++j)
      if (out.se[i] && out.se[j]) out.correlation[i][j] = i == j ? 1.0 : out.covariance(i, j) / (*out.se[i] * *out.se[j]);
  return out;
}

bool touches_null(const Spread& s, const Eigen::VectorXd& g) {
  const double top = s.singular_values.size() ? s.singular_values[0] : 0;
  if (!(top > 0) || s.directions.rows() != g.size()) return true;
  // What of g the fixed directions hold; the rest lies along those not fixed (or not
  // formed at all, with fewer observations than parameters).
  double fixed = 0;
  for (int k = 0; k < s.singular_values.size(); ++k)
    if (s.singular_values[k] > RANK_TOLERANCE * top) {
      const double c = s.directions.col(k).dot(g);
      fixed += c * c;
    }
  return g.squaredNorm() - fixed > 1e-6 * g.squaredNorm();
}

}  // namespace kin::analysis
