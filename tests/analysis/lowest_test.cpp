// The lowest of values evaluated lazily behind lower bounds: the same ranking as
// evaluating every item, ties and non-finite values included, with fewer evaluations where
// the bounds are tight.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "kinetics/analysis/lowest.hpp"

namespace ka = kin::analysis;

namespace {

// Every item evaluated: finite values lowest first, ties by index.
std::vector<std::pair<double, std::size_t>> all_ranked(const std::vector<double>& values) {
  std::vector<std::pair<double, std::size_t>> out;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (std::isfinite(values[i])) out.emplace_back(values[i], i);
  std::sort(out.begin(), out.end());
  return out;
}

// The prefix of a ranking that holds its first k distinct values.
std::vector<std::pair<double, std::size_t>> through_k(std::vector<std::pair<double, std::size_t>> r, std::size_t k) {
  std::size_t distinct = 0, end = 0;
  for (; end < r.size(); ++end) {
    if (end == 0 || r[end].first != r[end - 1].first) ++distinct;
    if (distinct > k) break;
  }
  r.resize(end);
  return r;
}

}  // namespace

TEST(LowestValues, RanksAsEveryItemWould) {
  struct Case {
    const char* name;
    std::vector<double> values, low;
  };
  const Case cases[] = {
      {"tight bounds", {5, 1, 9, 3, 7}, {5, 1, 9, 3, 7}},
      {"no bounds", {5, 1, 9, 3, 7}, {-INFINITY, -INFINITY, -INFINITY, -INFINITY, -INFINITY}},
      {"ties at the second", {4, 2, 2, 8, 2, 3}, {1, 2, 2, 7, 0, 3}},
      {"the lowest value with the loosest bound", {9, 8, 7, 0.5}, {8, 7, 6, 0}},
      {"non-finite values", {NAN, 3, INFINITY, 1, 6}, {-INFINITY, 2, 0, 1, 5}},
      {"one item", {2}, {1}},
      {"bound equal to the second value", {1, 2, 2}, {1, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto want = through_k(all_ranked(c.values), 2);
    const auto got = ka::lowest_values(c.low, 2, [&](std::size_t i) { return c.values[i]; });
    EXPECT_EQ(through_k(got, 2), want);
  }
}

TEST(LowestValues, RandomBoundsRankAlikeAndSpareEvaluations) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0, 1);
  int evaluated = 0, items = 0;
  for (int round = 0; round < 400; ++round) {
    const std::size_t n = 1 + round % 25;
    std::vector<double> values(n), low(n);
    for (std::size_t i = 0; i < n; ++i) {
      values[i] = std::floor(20 * u(rng));  // ties are common
      low[i] = round % 7 == 0 ? -INFINITY : values[i] * u(rng) * u(rng);
    }
    int calls = 0;
    const auto got = ka::lowest_values(low, 2, [&](std::size_t i) {
      ++calls;
      return values[i];
    });
    ASSERT_EQ(through_k(got, 2), through_k(all_ranked(values), 2)) << "round " << round;
    evaluated += calls;
    items += static_cast<int>(n);
  }
  EXPECT_LT(evaluated, items * 3 / 4);
}

TEST(LowestFirst, GivesEveryFiniteItemInOrderEvaluatingOnlyWhatTheFirstNeeds) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0, 1);
  int for_first = 0, items = 0;
  for (int round = 0; round < 300; ++round) {
    const std::size_t n = 1 + round % 17;
    items += static_cast<int>(n);
    std::vector<double> values(n), low(n);
    for (std::size_t i = 0; i < n; ++i) {
      values[i] = round % 5 == 0 && i % 4 == 1 ? NAN : std::floor(12 * u(rng));
      low[i] = round % 6 == 0 ? -INFINITY : (std::isfinite(values[i]) ? values[i] : 12) * u(rng);
    }
    std::vector<char> seen(n, 0);
    auto value = [&](std::size_t i) {
      EXPECT_FALSE(seen[i]) << "item " << i << " evaluated twice";
      seen[i] = 1;
      return values[i];
    };
    ka::LowestFirst first(low, value);
    const auto x = first.next();
    const auto want = all_ranked(values);
    ASSERT_EQ(x.has_value(), !want.empty()) << "round " << round;
    if (!x) continue;
    EXPECT_EQ(*x, want.front()) << "round " << round;
    for_first += static_cast<int>(std::count(seen.begin(), seen.end(), 1));
    // Every item left unevaluated has a bound above the first value: none could come first.
    for (std::size_t i = 0; i < n; ++i) {
      if (!seen[i]) {
        EXPECT_GT(low[i], x->first) << "round " << round << " item " << i;
      }
    }
    std::vector<std::pair<double, std::size_t>> all{*x};
    while (const auto y = first.next()) all.push_back(*y);
    EXPECT_EQ(all, want) << "round " << round;
  }
  // The first alone is found with a part of the evaluations the full ranking takes.
  EXPECT_LT(for_first, items / 2);
}
