// The optimum of generated curves: exact recovery without noise, from any start.

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/generated.hpp"

namespace ka = kin::analysis;
using ka::testing::generated;
using ka::testing::single;
using ka::testing::times;

namespace {

// The inhibition laws fix their three parameters only with an uninhibited control curve
// beside the inhibited one (one curve fixes KM and VM over the inhibition factor).
struct Truth {
  const char* model;
  std::vector<double> p;
  double s0, second, last;
  bool control = false;
};

const Truth TRUTHS[] = {
    {"varso", {40, 0.5, 0.3}, 100, 5, 30},         {"brelkan", {0.8, 0.5, 0.3}, 100, 5, 30},
    {"querval", {20, 30, 5}, 100, 10, 40, true},   {"fadriel", {20, 30, 5}, 100, 10, 40, true},
    {"pivraxen", {30, 150, 5}, 100, 0, 40},        {"solkar", {30, 5}, 100, 0, 30},
};

ka::Options plain() {
  ka::Options o;
  o.programs_result = false;
  o.profiles = false;
  return o;
}

}  // namespace

TEST(Analyse, RecoversEveryModelWithoutNoise) {
  for (const Truth& tr : TRUTHS) {
    ka::Problem pb = single(tr.model, generated(tr.model, tr.p, tr.s0, tr.second, times(25, tr.last)));
    if (tr.control) pb.curves.push_back(generated(tr.model, tr.p, tr.s0, 0, times(25, tr.last)));
    const ka::Result r = ka::analyse(pb, plain());
    ASSERT_EQ(r.termination, ka::Termination::converged) << tr.model << ": " << r.message;
    ASSERT_EQ(r.parameters.size(), tr.p.size());
    for (std::size_t j = 0; j < tr.p.size(); ++j)
      EXPECT_NEAR(r.parameters[j].value / tr.p[j], 1.0, 1e-6) << tr.model << " " << r.parameters[j].name;
    EXPECT_EQ(r.n, tr.control ? 50 : 25);
    EXPECT_EQ(r.p, static_cast<int>(tr.p.size()));
    EXPECT_LT(r.rss, 1e-12) << tr.model;
  }
}

TEST(Analyse, AFarOffStartStillReachesTheOptimum) {
  // Fifty times the rate: every calculated concentration is 0 at the start.
  ka::Options o = plain();
  o.start = {30, 250};
  const ka::Result r = ka::analyse(single("solkar", generated("solkar", {30, 5}, 100, 0, times(20, 30))), o);
  ASSERT_EQ(r.termination, ka::Termination::converged);
  EXPECT_NEAR(r.parameters[0].value / 30, 1.0, 1e-6);
  EXPECT_NEAR(r.parameters[1].value / 5, 1.0, 1e-6);
}

TEST(Analyse, FixedParameterStaysAtItsValue) {
  ka::Problem pb = single("fadriel", generated("fadriel", {20, 30, 5}, 100, 10, times(25, 40)));
  pb.fixed = {true, false, false};
  pb.held = {20};
  ka::Options o = plain();
  o.start = {20, 10, 1};
  const ka::Result r = ka::analyse(pb, o);
  ASSERT_EQ(r.termination, ka::Termination::converged) << r.message;
  EXPECT_EQ(r.p, 2);
  ASSERT_EQ(r.parameters.size(), 3u);
  EXPECT_EQ(r.parameters[0].name, "KC");
  EXPECT_TRUE(r.parameters[0].fixed);
  EXPECT_EQ(r.parameters[0].value, 20);
  EXPECT_FALSE(r.parameters[0].se);
  EXPECT_FALSE(r.correlation[0][1]);
  EXPECT_NEAR(r.parameters[1].value / 30, 1.0, 1e-6);
  EXPECT_NEAR(r.parameters[2].value / 5, 1.0, 1e-6);
}

// The held value belongs to the problem: no start is needed beside it, and a held
// parameter without a usable value is refused before any solve.
TEST(Analyse, AHeldValueNeedsNoStartAndMustBeUsable) {
  ka::Problem pb = single("fadriel", generated("fadriel", {20, 30, 5}, 100, 10, times(25, 40)));
  pb.fixed = {true, false, false};
  pb.held = {20};
  const ka::Result r = ka::analyse(pb, ka::Options{});
  ASSERT_EQ(r.termination, ka::Termination::converged) << r.message;
  EXPECT_EQ(r.parameters[0].value, 20);
  // The programs' simplex starts from it (its moves let a held value drift a little).
  ASSERT_TRUE(r.programs);
  EXPECT_NEAR(r.programs->parameters[0], 20, 1e-3);
  EXPECT_NEAR(r.parameters[1].value / 30, 1.0, 1e-6);
  const std::pair<std::vector<double>, const char*> refused[] = {
      {{}, "parameter KC is held fixed without a value"},
      {{NAN}, "parameter KC is held fixed at a value that is not a finite number >= 0"},
      {{-20}, "parameter KC is held fixed at a value that is not a finite number >= 0"},
  };
  for (const auto& [held, message] : refused) {
    pb.held = held;
    const ka::Result bad = ka::analyse(pb, ka::Options{});
    EXPECT_EQ(bad.termination, ka::Termination::failed);
    EXPECT_EQ(bad.message, message);
    EXPECT_FALSE(bad.programs);
  }
}

TEST(Analyse, BadDataFailsWithAMessageAndNoNaN) {
  ka::Curve one = generated("solkar", {30, 5}, 100, 0, {3});
  ka::Curve flat = generated("solkar", {30, 5}, 100, 0, times(10, 10));
  for (double& v : flat.c) v = 100;
  ka::Curve nan = generated("solkar", {30, 5}, 100, 0, times(10, 10));
  nan.c[3] = NAN;
  ka::Curve s0 = generated("solkar", {30, 5}, 100, 0, times(10, 10));
  s0.s0 = 0;
  for (const ka::Curve& c : {one, nan, s0}) {
    const ka::Result r = ka::analyse(single("solkar", c), plain());
    EXPECT_EQ(r.termination, ka::Termination::failed);
    EXPECT_FALSE(r.message.empty());
  }
  // Every concentration equal to S0: a result without NaN anywhere, and nothing
  // determined, with profiles or linearised.
  for (bool profiles : {true, false}) {
    ka::Options o;
    o.profiles = profiles;
    const ka::Result r = ka::analyse(single("solkar", flat), o);
    EXPECT_TRUE(std::isfinite(r.rss));
    for (const auto& p : r.parameters) {
      EXPECT_TRUE(std::isfinite(p.value));
      if (p.se) {
        EXPECT_TRUE(std::isfinite(*p.se));
      }
      EXPECT_EQ(p.verdict, ka::Verdict::not_determined) << p.name << (profiles ? " profiled" : " linearised");
    }
  }
  // An exact fit of a curve that does fix its parameters stays determined.
  const ka::Result exact = ka::analyse(single("solkar", generated("solkar", {30, 5}, 100, 0, times(20, 30))), plain());
  for (const auto& p : exact.parameters) EXPECT_EQ(p.verdict, ka::Verdict::determined) << p.name;
}
