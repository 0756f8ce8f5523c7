// The simplex's moves on small problems whose minimum is known: a valley curved like a
// banana, where every kind of move is taken, and a guess of zero.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "kinetics/fit/simplex.hpp"

namespace kin {
namespace {

// Counts what the search shows: its moves, its heads and its restarts.
struct Tally : SimplexObserver {
  int reflections = 0, expansions = 0, contractions = 0, heads = 0, restarts = 0, last_evaluations = 0;
  void initial_simplex(int, const Vector*, const double*) override { ++restarts; }
  void iteration(int evaluations, int, int, const Vector&, double) override {
    ++heads;
    EXPECT_GE(evaluations, last_evaluations);
    last_evaluations = evaluations;
  }
  void trial(TrialKind kind, int, double, const Vector&) override {
    (kind == TrialKind::Reflection ? reflections : kind == TrialKind::Expansion ? expansions : contractions) += 1;
  }
};

// (1 - x)^2 + 100 (y - x^2)^2: its minimum 0 at (1, 1), at the end of a curved valley.
struct Banana {
  std::vector<double> values;  // every value the search asked for
  Evaluation operator()(Vector& X) {
    const double a = 1 - X[0], b = X[1] - X[0] * X[0];
    values.push_back(a * a + 100 * b * b);
    return {values.back(), {}};
  }
};

TEST(SimplexMoves, FollowTheCurvedValleyToItsMinimum) {
  Banana banana;
  Tally tally;
  const SimplexResult r = simplex(std::ref(banana), Vector{-1.2, 1}, 2, std::array<bool, MAXPAR>{}, {}, &tally);
  EXPECT_EQ(r.end, SearchEnd::Converged);
  EXPECT_NEAR(r.best[0], 1, 1e-2);
  EXPECT_NEAR(r.best[1], 1, 2e-2);
  // The search keeps the best point it has evaluated, and counts every evaluation.
  EXPECT_EQ(r.evaluations, static_cast<int>(banana.values.size()));
  EXPECT_EQ(r.value, *std::min_element(banana.values.begin(), banana.values.end()));
  EXPECT_LT(r.value, 1e-4);
  // Down the valley by expansions, round its bend by contractions.
  EXPECT_GT(tally.expansions, 0);
  EXPECT_GT(tally.contractions, 0);
  EXPECT_GT(tally.reflections, tally.expansions);
  EXPECT_EQ(tally.restarts, 1);  // no contraction failed: the simplex was never rescaled
  EXPECT_EQ(tally.last_evaluations, r.evaluations);
}

TEST(SimplexMoves, AGuessOfZeroStillMoves) {
  // 1.1 times 0 is no step: the zero step gives the simplex its size in that parameter.
  auto bowl = [](Vector& X) { return Evaluation{(X[0] - 0.5) * (X[0] - 0.5) + (X[1] - 2) * (X[1] - 2), {}}; };
  const SimplexResult r = simplex(bowl, Vector{0, 1}, 2, std::array<bool, MAXPAR>{});
  EXPECT_EQ(r.end, SearchEnd::Converged);
  EXPECT_NEAR(r.best[0], 0.5, 1e-2);
  EXPECT_NEAR(r.best[1], 2, 1e-2);
}

}  // namespace
}  // namespace kin
