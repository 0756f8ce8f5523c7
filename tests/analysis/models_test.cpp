// The model table and the F test of nested models.

#include <gtest/gtest.h>

#include "kinetics/analysis.hpp"

namespace ka = kin::analysis;

TEST(AnalysisModels, SixModelsInProgramOrderFoundByAnyCase) {
  ASSERT_EQ(ka::models().size(), 6u);
  for (const ka::ModelInfo& m : ka::models()) {
    EXPECT_EQ(ka::find_model(m.name), &m);
    EXPECT_EQ(ka::find_model(m.program), &m);
    EXPECT_EQ(m.parameters.size(), m.units.size());
  }
  EXPECT_EQ(ka::find_model("nosuch"), nullptr);
  EXPECT_EQ(ka::find_model("Fadriel")->parameters, (std::vector<std::string>{"KC", "KM", "VM"}));
  EXPECT_EQ(ka::find_model("pivraxen")->parameters, (std::vector<std::string>{"KM", "KI", "VM"}));
  EXPECT_EQ(ka::find_model("solkar")->parameters, (std::vector<std::string>{"KS", "Umax"}));
  EXPECT_EQ(ka::find_model("varso")->second, "X0");
  EXPECT_EQ(ka::find_model("querval")->second, "CI");
  EXPECT_EQ(ka::find_model("solkar")->second, "");
}

TEST(AnalysisFTest, UpperTailOfTheFDistribution) {
  // F(1, 10) = 4.9646 is the 95% point: p = 0.05.
  const double rss1 = 10, n = 12;
  const ka::FTest f = ka::extra_sum_of_squares(rss1 * (1 + 4.9646027437 / 10), 1, rss1, 2, n);
  EXPECT_NEAR(f.F, 4.9646027437, 1e-8);
  EXPECT_NEAR(f.p_value, 0.05, 1e-9);
  // No richer model or no degrees of freedom left: no evidence (p = 1).
  EXPECT_EQ(ka::extra_sum_of_squares(5, 2, 4, 2, 10).p_value, 1.0);
  EXPECT_EQ(ka::extra_sum_of_squares(5, 2, 4, 3, 3).p_value, 1.0);
  // A richer model that fits worse gives F = 0, p = 1.
  EXPECT_EQ(ka::extra_sum_of_squares(5, 2, 6, 3, 10).F, 0.0);
}
