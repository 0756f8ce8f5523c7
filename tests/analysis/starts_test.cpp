// The starts read off a curve: the integrated two-parameter law read as a line gives the
// law's own parameters back from an exact curve; the programs' guess (the first start) is
// not that line's. The starts are read along time whatever the order of the rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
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

namespace {

// The curve's rows in another order: reversed, or shuffled (seeded).
ka::Curve reordered(ka::Curve c, unsigned seed) {
  std::vector<std::size_t> order(c.t.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
  if (seed) std::shuffle(order.begin(), order.end(), std::mt19937(seed));
  ka::Curve out = c;
  for (std::size_t i = 0; i < order.size(); ++i) {
    out.t[i] = c.t[order[i]];
    out.c[i] = c.c[order[i]];
  }
  return out;
}

struct Case {
  const char* model;
  std::vector<double> p;
  double second;
  double last;
};

const std::vector<Case> cases = {
    {"solkar", {30, 8}, 0, 12},
    {"pivraxen", {30, 400, 8}, 0, 20},
    {"fadriel", {20, 30, 5}, 10, 40},
    {"varso", {8, 0.2, 0.5}, 10, 18},
    {"brelkan", {0.5, 0.3, 0.4}, 10, 20},
};

TEST(DataStarts, TheSameWhateverTheOrderOfTheRows) {
  for (const Case& k : cases) {
    const ka::Curve c = generated(k.model, k.p, 100, k.second, times(30, k.last), 0.5, 3);
    const std::vector<std::vector<double>> in_order = ka::data_starts(*ka::find_model(k.model), c);
    ASSERT_FALSE(in_order.empty()) << k.model;
    for (unsigned seed : {0u, 1u, 2u})
      EXPECT_EQ(ka::data_starts(*ka::find_model(k.model), reordered(c, seed)), in_order) << k.model << " order " << seed;
  }
}

// Without the programs' simplex the data's starts alone decide the valley: a growth curve
// given latest row first ended in another valley, at a higher RSS (by 12% to 36%).
TEST(DataStarts, RowsOutOfOrderFitAsInOrder) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const ka::Problem pb =
        ka::testing::single("varso", generated("varso", {8, 0.2, 0.5}, 100, 10, times(40, 18), 0.6, seed));
    ka::Problem back = pb;
    back.curves[0] = reordered(pb.curves[0], 0);
    ka::Options o = ka::testing::profiled();
    o.profiles = false;
    const ka::Result a = ka::analyse(pb, o), b = ka::analyse(back, o);
    EXPECT_NEAR(b.rss, a.rss, 1e-9 * a.rss) << "seed " << seed;
  }
}

}  // namespace
