// A crossing searched from a bracket as wide as the walk's doubling out to the law's limit:
// the search goes on until the bracket is narrower than the digits asked, and places no
// end at the midpoint of a bracket it could not narrow.

#include <gtest/gtest.h>

#include "analysis/generated.hpp"
#include "kinetics/analysis.hpp"

namespace ka = kin::analysis;

// Zero order to the end with no loss of activity, fitted with bisquare weights: KS and
// kinact run off to 0, and kinact's walk doubles out to the law's limit, so that the first
// bracket of its RSSCRIT crossing spans some 1E+06 in the log-parameter. One search of 60
// solves left it [0.34955, 0.43569] (kinact per hour, logs), and its midpoint was taken:
// 0.087 per minute at RSSCRIT where the crossing lies at 0.0477. (The same fault made the
// published pyruvate curve's kinact at RSSCRIT 0.02453 per minute where an independent
// profile of the weighted problem crosses at 0.02412.)
TEST(WideBracket, TheSearchGoesOnUntilTheBracketIsNarrow) {
  ka::Curve c;
  c.label = "zero order";
  c.s0 = 37.983143376;
  for (int i = 1; i <= 24; ++i) c.t.push_back(0.0046237341248 * i);  // hours
  c.c = {37.6371509467, 36.8646382627, 35.4234226876, 33.2983150365, 31.5849913059, 29.1578011383,
         26.6522499973, 24.6254772283, 22.4954638967, 19.8502962152, 17.3971160799, 15.2789512894,
         12.6324915716, 10.170814041,  7.89980707251, 6.39295241211, 4.02886587012, 2.61881831443,
         2.00490911385, 1.50331750556, 0.610820983074, 1.04664189004, 0.777197465792, 0.841548318985};
  const ka::Result r =
      ka::analyse(ka::testing::single("inactivation", c, ka::Weighting::bisquare), ka::testing::profiled());
  ASSERT_NE(r.termination, ka::Termination::failed) << r.message;
  const ka::ParameterResult& kinact = ka::testing::param(r, "kinact");
  ASSERT_TRUE(kinact.profile.upper && kinact.profile_rsscrit.upper);
  EXPECT_FALSE(kinact.profile_rsscrit.lower);
  // Per hour: 0.0477 per minute; the 95% end below it.
  EXPECT_NEAR(*kinact.profile_rsscrit.upper, 2.860, 0.01);
  EXPECT_LT(*kinact.profile.upper, *kinact.profile_rsscrit.upper);
}
