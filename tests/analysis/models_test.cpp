// The model table and the F test of nested models.

#include <gtest/gtest.h>

#include "kinetics/analysis.hpp"
#include "kinetics/datafile/layout.hpp"

namespace ka = kin::analysis;

TEST(AnalysisModels, TheProgramsLawsFirstThenTwoOfTheirOwnFoundByAnyCase) {
  ASSERT_EQ(ka::models().size(), 8u);
  for (const ka::ModelInfo& m : ka::models()) {
    EXPECT_EQ(ka::find_model(m.name), &m);
    if (m.layout) {
      EXPECT_EQ(ka::find_model(m.program), &m);
    }
    EXPECT_EQ(m.parameters.size(), m.units.size());
    EXPECT_EQ(m.layout != nullptr, static_cast<int>(m.id) < 6) << m.name;
  }
  EXPECT_EQ(ka::find_model("Inactivation")->parameters, (std::vector<std::string>{"KS", "Umax", "kinact"}));
  EXPECT_EQ(ka::find_model("product-inhibition")->parameters, (std::vector<std::string>{"KS", "Umax", "KP"}));
  EXPECT_EQ(ka::find_model("product-inhibition")->program, "");
  EXPECT_EQ(ka::find_model("nosuch"), nullptr);
  EXPECT_EQ(ka::find_model("Fadriel")->parameters, (std::vector<std::string>{"KC", "KM", "VM"}));
  EXPECT_EQ(ka::find_model("pivraxen")->parameters, (std::vector<std::string>{"KM", "KI", "VM"}));
  EXPECT_EQ(ka::find_model("solkar")->parameters, (std::vector<std::string>{"KS", "Umax"}));
  EXPECT_EQ(ka::find_model("varso")->second, "X0");
  EXPECT_EQ(ka::find_model("querval")->second, "CI");
  EXPECT_EQ(ka::find_model("solkar")->second, "");
}

TEST(AnalysisModels, EachEntryHoldsItsLayoutEvaluatorStartsAndNesting) {
  for (std::size_t k = 0; k < ka::models().size(); ++k) {
    const ka::ModelInfo& m = ka::models()[k];
    EXPECT_EQ(static_cast<std::size_t>(m.id), k) << m.name;
    EXPECT_EQ(&ka::law(m.id), &m);
    ASSERT_TRUE(m.evaluate && m.starts) << m.name;
    if (m.layout) {
      // The program's layout and objective agree with what the companion says of the law.
      EXPECT_EQ(m.layout->NP, static_cast<int>(m.parameters.size())) << m.name;
      EXPECT_EQ(m.layout->model.NP, m.layout->NP) << m.name;
      EXPECT_EQ(m.program, m.layout->program);
      EXPECT_EQ(m.data_file, m.layout->file_name);
      for (std::size_t j = 0; j < m.parameters.size(); ++j) EXPECT_EQ(m.parameters[j], m.layout->parameters[j]);
    }
    if (m.nests) {
      // The simpler law's parameters are this one's without the one at its limit.
      const ka::ModelInfo& simple = ka::law(m.nests->simpler);
      EXPECT_EQ(simple.kind, m.kind);
      EXPECT_EQ(simple.parameters.size() + 1, m.parameters.size()) << m.name;
    }
  }
  EXPECT_FALSE(ka::law(ka::LawId::solkar).nests);
  EXPECT_EQ(ka::law(ka::LawId::pivraxen).nests->simpler, ka::LawId::solkar);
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
