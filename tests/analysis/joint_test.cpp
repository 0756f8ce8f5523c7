// Joint fits of several curves sharing parameters, and the comparison of nested models.

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/generated.hpp"

namespace ka = kin::analysis;
using ka::testing::generated;
using ka::testing::single;
using ka::testing::profiled;
using ka::testing::times;

namespace {

// Three low-conversion curves at the starting concentrations of the laccase wells.
ka::Problem three_wells(double noise) {
  ka::Problem pb;
  pb.model = ka::find_model("solkar");
  unsigned seed = 3;
  // The post-increment gives each curve its own noise seed (3, 4, 5), and the label cuts s0 to an
  // integer, so 130.0 becomes "S0=130", the text the tests below compare with. At S0 85 the
  // starting rate is 20 * 85 / (150 + 85), about 7.2, so by time 1 only some 8% is converted.
  for (double s0 : {85.0, 130.0, 161.0})
    pb.curves.push_back(generated("solkar", {150, 20}, s0, 0, times(30, 1.0), noise, seed++, "S0=" + std::to_string(int(s0))));
  return pb;
}

}  // namespace

TEST(Joint, SharedParametersOfGeneratedCurvesRecoveredExactly) {
  ka::Options o = profiled();
  o.profiles = false;
  const ka::Result r = ka::analyse(three_wells(0), o);
  ASSERT_EQ(r.termination, ka::Termination::converged) << r.message;
  // Three curves of 30 points pool to 90 residuals, while KS and Umax, both shared, count once
  // each rather than once per curve.
  EXPECT_EQ(r.n, 90);
  EXPECT_EQ(r.p, 2);
  ASSERT_EQ(r.curves.size(), 3u);
  EXPECT_EQ(r.curves[1].label, "S0=130");
  EXPECT_EQ(r.curves[1].s0, 130);
  EXPECT_EQ(r.curves[1].n, 30);
  EXPECT_NEAR(r.parameters[0].value / 150, 1.0, 1e-6);
  EXPECT_NEAR(r.parameters[1].value / 20, 1.0, 1e-6);
}

TEST(Joint, CurvesTogetherDetermineWhatEachLeavesOpen) {
  const ka::Problem pb = three_wells(0.1);
  // So little conversion fixes little more than a curve's starting rate, which a larger KS with a
  // larger Umax matches almost as well. Three different S0 show how that rate bends with
  // concentration, which parts the two.
  for (const ka::Curve& c : pb.curves)
    EXPECT_NE(ka::analyse(single("solkar", c), profiled()).parameters[0].verdict, ka::Verdict::determined) << c.label;
  const ka::Result r = ka::analyse(pb, profiled());
  ASSERT_EQ(r.termination, ka::Termination::converged);
  for (const auto& p : r.parameters) {
    EXPECT_EQ(p.verdict, ka::Verdict::determined) << p.name;
    EXPECT_NEAR(p.value / (p.name == "KS" ? 150 : 20), 1.0, 0.1);
    // The interval's width is taken as a ratio, so one bound serves both KS near 150 and Umax near
    // 20.
    EXPECT_LT(*p.profile.upper / *p.profile.lower, 1.3);
  }
}

TEST(Joint, PerCurveParametersAreNamedByTheirCurve) {
  ka::Problem pb = three_wells(0);
  // The flags follow the model's parameter order: one common KS and a Umax for each of three
  // curves make 4 free parameters. Left empty, as in the tests above, every parameter is shared.
  pb.shared = {true, false};
  ka::Options o = profiled();
  o.profiles = false;
  const ka::Result r = ka::analyse(pb, o);
  ASSERT_EQ(r.termination, ka::Termination::converged);
  EXPECT_EQ(r.p, 4);
  ASSERT_EQ(r.parameters.size(), 4u);
  EXPECT_EQ(r.parameters[0].name, "KS");
  EXPECT_EQ(r.parameters[1].name, "Umax[S0=85]");
  EXPECT_EQ(r.parameters[3].name, "Umax[S0=161]");
  for (int k = 1; k < 4; ++k) EXPECT_NEAR(r.parameters[k].value / 20, 1.0, 1e-6);
  EXPECT_EQ(r.correlation.size(), 4u);
}

TEST(Compare, GeneratingModelRankedFirstByAICcWithTheFTestAgreeing) {
  ka::Options o = profiled();
  o.profiles = false;
  // Substrate-inhibited data: the richer law wins and the F test rejects the simpler.
  const ka::Curve inhibited = generated("pivraxen", {30, 60, 8}, 100, 0, times(30, 40), 0.3, 11);
  const ka::Result rich = ka::analyse(single("pivraxen", inhibited), o);
  const ka::Result simple = ka::analyse(single("solkar", inhibited), o);
  EXPECT_LT(rich.aicc, simple.aicc);
  // The simpler fit goes first. The two are nested, since solkar is pivraxen with KI at infinity,
  // and both were fitted to the same points, so rich.n serves for both.
  EXPECT_LT(ka::extra_sum_of_squares(simple.rss, simple.p, rich.rss, rich.p, rich.n).p_value, 0.01);
  // Plain hyperbolic data: the simpler law wins and the F test finds no need of KI.
  const ka::Curve plain = generated("solkar", {30, 8}, 100, 0, times(30, 20), 0.3, 12);
  const ka::Result rich2 = ka::analyse(single("pivraxen", plain), o);
  const ka::Result simple2 = ka::analyse(single("solkar", plain), o);
  EXPECT_LT(simple2.aicc, rich2.aicc);
  EXPECT_GT(ka::extra_sum_of_squares(simple2.rss, simple2.p, rich2.rss, rich2.p, rich2.n).p_value, 0.05);
}

TEST(Joint, ManyPerCurveParametersStillGiveAResult) {
  // Twelve curves, Umax per curve: 13 free parameters, beyond the products' search.
  ka::Problem pb;
  pb.model = ka::find_model("solkar");
  for (int k = 0; k < 12; ++k)
    pb.curves.push_back(generated("solkar", {30, 5.0 + k}, 100, 0, times(10, 10), 0.5, k + 1, "c" + std::to_string(k)));
  pb.shared = {true, false};
  const ka::Result r = ka::analyse(pb, profiled());
  ASSERT_EQ(r.termination, ka::Termination::converged) << r.message;
  EXPECT_EQ(r.p, 13);
  EXPECT_EQ(r.parameters.size(), 13u);
  // Only finite estimates are asked for here, not closeness to the generating Umax of 5 to 16.
  for (const auto& p : r.parameters) EXPECT_TRUE(std::isfinite(p.value));
}
