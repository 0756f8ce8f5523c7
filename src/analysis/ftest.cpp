// The extra-sum-of-squares F test of a nested pair of models.

#include <algorithm>

#include <boost/math/distributions/fisher_f.hpp>

#include "kinetics/analysis/analysis.hpp"

namespace kin::analysis {

FTest extra_sum_of_squares(double rss0, int p0, double rss1, int p1, int n) {
  FTest f;
  const int d1 = p1 - p0, d2 = n - p1;
  // The test needs a richer model, residual degrees of freedom and a positive RSS of it.
  if (d1 <= 0 || d2 <= 0 || !(rss1 > 0) || !(rss0 >= 0)) return f;
  f.F = std::max(0.0, (rss0 - rss1) / d1 / (rss1 / d2));
  boost::math::fisher_f dist(d1, d2);
  f.p_value = boost::math::cdf(boost::math::complement(dist, f.F));
  return f;
}

}  // namespace kin::analysis
