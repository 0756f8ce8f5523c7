// The extra-sum-of-squares F test of a nested pair of models.

#include <algorithm>
#include <cmath>

#include <boost/math/distributions/fisher_f.hpp>

#include "kinetics/analysis/analysis.hpp"

namespace kin::analysis {

FTest extra_sum_of_squares(double rss0, int p0, double rss1, int p1, int n, bool boundary) {
  FTest f;
  f.boundary = boundary;
  const int d1 = p1 - p0, d2 = n - p1;
  // The test needs a richer model, residual degrees of freedom and a positive RSS of it.
  if (d1 <= 0 || d2 <= 0 || !(rss1 > 0) || !(rss0 >= 0)) return f;
  f.F = std::max(0.0, (rss0 - rss1) / d1 / (rss1 / d2));
  if (!boundary) {
    boost::math::fisher_f dist(d1, d2);
    f.p_value = boost::math::cdf(boost::math::complement(dist, f.F));
    return f;
  }
  // Each of the d1 extra parameters at its edge under the simpler law lands on the edge
  // in about half the fits, and adds nothing to the extra sum of squares there: the
  // statistic is a mixture over the j parameters off the edge, with binomial weights
  // C(d1, j)/2^d1, of (j/d1) F(j, d2); j = 0 puts its weight at F = 0.
  if (f.F == 0) return f;
  double p = 0, weight = std::ldexp(1.0, -d1);
  for (int j = 1; j <= d1; ++j) {
    weight *= static_cast<double>(d1 - j + 1) / j;
    boost::math::fisher_f dist(j, d2);
    p += weight * boost::math::cdf(boost::math::complement(dist, f.F * d1 / j));
  }
  f.p_value = p;
  return f;
}

}  // namespace kin::analysis
