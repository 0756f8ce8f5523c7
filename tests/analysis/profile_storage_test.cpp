// The profiles of one thread share their working storage (solvers, surfaces, restarts),
// kept from one profile to the next: what a profile finds must not depend on what was
// profiled before it on the same thread, of another law, size or number of curves.

#include <gtest/gtest.h>

#include "analysis/generated.hpp"

namespace ka = kin::analysis;
using ka::testing::generated;
using ka::testing::single;
using ka::testing::times;

namespace {

void expect_same(const ka::Result& a, const ka::Result& b, const char* what) {
  ASSERT_EQ(a.parameters.size(), b.parameters.size()) << what;
  for (std::size_t j = 0; j < a.parameters.size(); ++j) {
    EXPECT_EQ(a.parameters[j].profile.lower, b.parameters[j].profile.lower) << what << ", " << a.parameters[j].name;
    EXPECT_EQ(a.parameters[j].profile.upper, b.parameters[j].profile.upper) << what << ", " << a.parameters[j].name;
  }
  ASSERT_EQ(a.combinations.size(), b.combinations.size()) << what;
  for (std::size_t j = 0; j < a.combinations.size(); ++j) {
    EXPECT_EQ(a.combinations[j].interval.lower, b.combinations[j].interval.lower) << what;
    EXPECT_EQ(a.combinations[j].interval.upper, b.combinations[j].interval.upper) << what;
  }
}

}  // namespace

TEST(ProfileStorage, AProfileIsTheSameWhateverWasProfiledBefore) {
  // Two-parameter curves, one saturating and one of low conversion (KS runs off); a growth
  // curve of three parameters; a joint fit of two curves.
  const ka::Problem saturating = single("solkar", generated("solkar", {30, 5}, 100, 0, times(24, 30), 1.0, 3));
  const ka::Problem run_off = single("solkar", generated("solkar", {30, 5}, 100, 0, times(20, 3), 0.5, 4));
  const ka::Problem growth = single("varso", generated("varso", {40, 0.5, 0.3}, 100, 5, times(40, 30), 1.0, 5));
  ka::Problem joint = single("solkar", generated("solkar", {30, 5}, 100, 0, times(18, 30), 1.0, 6, "a"));
  joint.curves.push_back(generated("solkar", {30, 5}, 60, 0, times(27, 25), 1.0, 7, "b"));
  const ka::Options o = ka::testing::profiled();
  const ka::Result a1 = ka::analyse(saturating, o), b1 = ka::analyse(run_off, o);
  const ka::Result g1 = ka::analyse(growth, o), j1 = ka::analyse(joint, o);
  ASSERT_FALSE(b1.parameters[0].profile.lower);  // KS runs off: open ends, restarts pulled in
  expect_same(ka::analyse(joint, o), j1, "joint after itself");
  expect_same(ka::analyse(saturating, o), a1, "saturating after a joint fit");
  expect_same(ka::analyse(growth, o), g1, "growth after a two-parameter law");
  expect_same(ka::analyse(run_off, o), b1, "run off after growth");
}
