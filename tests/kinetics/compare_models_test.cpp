// The comparison's own logic on results made by hand: the ranking, the weights, which
// pairs are nested, and the mark on a law that wins only with undetermined parameters.

#include "commands/compare_models.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kin::cli {
namespace {

using analysis::Verdict;

// Results are filled in by hand and passed to compare, so no curve is fitted and the expected
// ranks, weights and marks follow from numbers in the test. The helper takes RSS and AICc
// separately without deriving one from the other, sets 20 points and counts one parameter per
// verdict. Names come from the real model by position, so verdicts must follow its parameter order
// and not outnumber its parameters. What compare returns is in rank order, not in the order passed
// in.
ComparedModel fitted(const char* name, double rss, double aicc, std::vector<Verdict> verdicts,
                     std::vector<std::string> combinations = {}) {
  ComparedModel m;
  m.assembly.problem.model = analysis::find_model(name);
  m.result.termination = analysis::Termination::converged;
  m.result.n = 20;
  m.result.p = static_cast<int>(verdicts.size());
  m.result.rss = rss;
  m.result.aicc = aicc;
  for (size_t i = 0; i < verdicts.size(); ++i) {
    analysis::ParameterResult p;
    p.name = m.assembly.problem.model->parameters[i];
    p.verdict = verdicts[i];
    m.result.parameters.push_back(p);
  }
  for (const std::string& e : combinations) m.result.combinations.push_back({e, "", 1.0, {0.5, 2.0}});
  return m;
}

// Lists of these follow the parameter order: {N, N, D} on pivraxen leaves KM and KI undetermined
// and VM determined.
const Verdict D = Verdict::determined;
const Verdict N = Verdict::not_determined;
const Verdict S = Verdict::one_sided;

TEST(CompareModels, RanksByAiccWithWeightsThatSumToOne) {
  // The better AICc is passed second, so the ranking has to reorder. NAN compares false with every
  // number, so a plain less-than sort would have no defined place for querval. The AICc difference
  // of 2 gives weights of about 0.731 and 0.269.
  Comparison c = compare({fitted("solkar", 10, -5, {D, D}), fitted("pivraxen", 9, -7, {D, D, D}),
                          fitted("querval", NAN, NAN, {D, D, D})});
  ASSERT_EQ(c.models.size(), 3u);
  EXPECT_EQ(c.models[0].assembly.problem.model->name, "pivraxen");
  EXPECT_EQ(c.models[1].assembly.problem.model->name, "solkar");
  EXPECT_EQ(c.models[2].assembly.problem.model->name, "querval");  // no AICc: last, no weight
  EXPECT_EQ(c.models[2].rank, 3);
  EXPECT_FALSE(c.models[2].akaike_weight.has_value());
  // exp(-0/2) : exp(-2/2)
  EXPECT_NEAR(*c.models[0].akaike_weight, 1 / (1 + std::exp(-1.0)), 1e-12);
  EXPECT_NEAR(*c.models[0].akaike_weight + *c.models[1].akaike_weight, 1.0, 1e-12);
  EXPECT_EQ(c.models[0].determined, 3);
}

TEST(CompareModels, OnlyTheTwoParameterLawIsNestedAndOnlyInTheThreeOthers) {
  EXPECT_EQ(nesting_limit("solkar", "pivraxen"), "KI -> infinity");
  EXPECT_EQ(nesting_limit("solkar", "querval"), "KU -> infinity, or CI = 0");
  EXPECT_EQ(nesting_limit("solkar", "fadriel"), "KC -> infinity, or CI = 0");
  // An empty limit means not nested: the reverse direction, two richer laws, the growth laws both
  // ways and a law in itself.
  for (auto [a, b] : {std::pair{"pivraxen", "solkar"}, {"querval", "fadriel"}, {"varso", "brelkan"},
                      {"brelkan", "varso"}, {"solkar", "solkar"}}) {
    EXPECT_EQ(nesting_limit(a, b), "") << a << " in " << b;
  }
  Comparison c = compare({fitted("solkar", 10, -5, {D, D}), fitted("pivraxen", 9, -7, {D, D, D})});
  ASSERT_EQ(c.nested.size(), 1u);
  EXPECT_EQ(c.nested[0].simpler, "solkar");
  EXPECT_EQ(c.nested[0].richer, "pivraxen");
  // By the usual formula F is ((10 - 9) / (3 - 2)) / (9 / (20 - 3)), about 1.89. Both sides use
  // the same function on the same inputs, so exact equality holds.
  analysis::FTest expected = analysis::extra_sum_of_squares(10, 2, 9, 3, 20);
  EXPECT_EQ(c.nested[0].test.F, expected.F);
  EXPECT_EQ(c.nested[0].test.p_value, expected.p_value);
}

TEST(CompareModels, ABetterFitAtAnUndeterminedEdgeIsMarked) {
  Comparison c = compare(
      {fitted("solkar", 56, 10, {D, D}), fitted("pivraxen", 10, 2, {N, N, D}, {"VM/KM", "KM*KI"})});
  const ComparedModel& pivraxen = c.models[0];
  EXPECT_EQ(pivraxen.mark,
            "fits 5.6 times better (RSS) than solkar, but only with KM and KI not determined; the data fix only "
            "VM, VM/KM and KM*KI");
  EXPECT_EQ(c.models[1].mark, "");
}

// The mark says what the law's own table says: one-sided parameters are bounded, not
// undetermined.
TEST(CompareModels, TheMarkKeepsTheFitsOwnVerdicts) {
  // Neither law has all its parameters determined and the RSS are equal, so the marks name no
  // rival. Parameters are grouped by verdict, which puts VM before KI.
  Comparison c = compare({fitted("solkar", 14, 13, {S, S}, {"Umax/KS"}), fitted("pivraxen", 14, 19, {S, N, S}, {"VM/KM"})});
  EXPECT_EQ(c.models[0].mark, "KS and Umax bounded on one side only by these data; the data fix only Umax/KS");
  EXPECT_EQ(c.models[1].mark,
            "KM and VM bounded on one side only and KI not determined by these data; the data fix only VM/KM");
  c = compare({fitted("solkar", 56, 10, {D, D}), fitted("pivraxen", 10, 2, {S, N, D}, {"VM/KM"})});
  EXPECT_EQ(c.models[0].mark,
            "fits 5.6 times better (RSS) than solkar, but only with KM bounded on one side only and KI not "
            "determined; the data fix only VM and VM/KM");
}

TEST(CompareModels, RatiosHaveTwoFiguresAndEqualFitsAreSaidToBeEqual) {
  // The larger RSS goes first. A ratio of 1.002 is too near 1 to be called better and gives an
  // empty string; a zero RSS gets a word, not a number.
  EXPECT_EQ(times_better(10, 5), "2.0 times");
  EXPECT_EQ(times_better(56, 10), "5.6 times");
  EXPECT_EQ(times_better(123.4, 10), "12.3 times");
  EXPECT_EQ(times_better(10.02, 10), "");
  EXPECT_EQ(times_better(1, 0), "infinitely");
  // 10.001 / 10 counts as equal, and pivraxen is marked although its AICc ranks it second.
  Comparison c = compare({fitted("solkar", 10.001, 10, {D, D}), fitted("pivraxen", 10, 12, {N, N, D}, {"VM/KM"})});
  const ComparedModel& pivraxen = c.models[1];
  EXPECT_EQ(pivraxen.mark,
            "fits as well (RSS) as solkar, the two equally good, and only with KM and KI not determined; the data "
            "fix only VM and VM/KM");
}

TEST(CompareModels, TheGrowthLawsTieOnOneCurveOnlyWhileYieldTimesKCStaysBelowOne) {
  // KC times YLD is 0.3 in the first round, below 1, and 1.5 in the second, so both wordings are
  // reached.
  for (double kc : {0.5, 2.5}) {
    ComparedModel varso = fitted("varso", 1, 2, {D, D, D}), brelkan = fitted("brelkan", 1, 2, {D, D, D});
    varso.result.curves = brelkan.result.curves = {{"a.csv", 20, 1, 100, 10}};
    brelkan.result.parameters[0].value = kc;   // KC
    brelkan.result.parameters[1].value = 0.6;  // YLD
    const std::string note = compare({varso, brelkan}).growth_note;
    EXPECT_NE(note.find(kc * 0.6 < 1 ? "tie while" : "differ"), std::string::npos) << note;
  }
}

TEST(CompareModels, NoMarkWhenTheUndeterminedLawDoesNotFitBetter) {
  // The verdicts are those of a marked law, but the RSS of 10.5 is worse than 10.
  Comparison c = compare({fitted("solkar", 10, 2, {D, D}), fitted("pivraxen", 10.5, 5, {N, N, D})});
  for (const auto& m : c.models) EXPECT_EQ(m.mark, "") << m.assembly.problem.model->name;
}

}  // namespace
}  // namespace kin::cli

namespace kin::cli {
namespace {

TEST(CompareModels, LawsWithTheSameRssAndCountAreTiedInTheirListedOrder) {
  // The RSS differ by about two parts in ten million, so a tie cannot demand exact equality.
  Comparison c = compare({fitted("varso", 0.5362320, -42.6961, {D, D, D}),
                          fitted("brelkan", 0.5362321, -42.69609999, {D, D, D})});
  ASSERT_EQ(c.equal.size(), 1u);
  EXPECT_EQ(c.equal[0], (std::pair<std::string, std::string>{"varso", "brelkan"}));
  EXPECT_EQ(c.models[0].assembly.problem.model->name, "varso");
  // An equal parameter count alone makes no tie: here one RSS is about 19 times the other.
  Comparison apart = compare({fitted("varso", 1.32, -92.5, {D, D, D}), fitted("brelkan", 25.2, 1.8, {D, D, D})});
  EXPECT_TRUE(apart.equal.empty());
}

}  // namespace
}  // namespace kin::cli
