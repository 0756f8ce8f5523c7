// The starts read off a curve: the integrated two-parameter law read as a line gives the
// law's own parameters back from an exact curve; the programs' guess (the first start) is
// not that line's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/generated.hpp"
#include "kinetics/analysis/starts.hpp"

namespace ka = kin::analysis;
using ka::testing::generated;
using ka::testing::times;

namespace {

// The start closest to p in the largest relative difference of an entry, and that difference.
double nearest(const std::vector<std::vector<double>>& starts, const std::vector<double>& p) {
  double best = INFINITY;
  for (const auto& s : starts) {
    double d = 0;
    for (std::size_t j = 0; j < p.size(); ++j) d = std::max(d, std::fabs(s[j] / p[j] - 1));
    best = std::min(best, d);
  }
  return best;
}

}  // namespace

TEST(DataStarts, AnExactTwoParameterCurveGivesItsOwnParametersAmongTheStarts) {
  struct Row {
    const char* what;
    std::vector<double> p;  // KS, Umax
    double last;            // the last time, hours
  };
  const Row rows[] = {
      {"saturated, to high conversion", {30, 5}, 25},
      {"near first order", {800, 60}, 40},
      {"near zero order", {2, 5}, 19},
      {"low conversion", {200, 10}, 1},
  };
  for (const Row& r : rows) {
    const ka::Curve c = generated("solkar", r.p, 100, 0, times(25, r.last));
    const auto starts = ka::data_starts(*ka::find_model("solkar"), c);
    EXPECT_LT(nearest(starts, r.p), 1e-8) << r.what;
    // The programs' guess is the first start of the spread constants, not the line's.
    EXPECT_GT(nearest({starts.front()}, r.p), 1e-3) << r.what;
  }
}
