// `kinetics compare` on curves generated from one law with seeded noise: the generating
// law ranks first, the F test of the nested pair agrees, and the laws the data cannot
// feed are left out with a note.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kinetics/curve_fixtures.hpp"
#include "support/command_run.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

using nlohmann::json;

// Each test generates curves in its own scratch folder, runs the kinetics program on them and
// checks the report. The first three go through compare, which writes one curve as c.csv, puts the
// given options between "--json -" and the file name and parses standard output. A nonzero status
// there is recorded without stopping the test, so a run that prints no JSON also throws in
// json::parse. The growth test calls run_command itself, because it needs the worded report first
// and then two files in one run. Fixed seeds make the noise repeatable, so the thresholds belong
// to these curves.
json compare(const ScratchDir& dir, const GeneratedCurve& curve, std::vector<std::string> options) {
  dir.write("c.csv", generated_csv(curve));
  std::vector<std::string> args = {"compare", "--json", "-"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("c.csv");
  CommandResult run = run_command("kinetics", args, dir.path());
  EXPECT_EQ(run.status, 0) << run.err << run.out;
  return json::parse(run.out);
}

// The order of the two names matters, and nullptr means the pair was not reported. The pointer
// leads into the comparison passed in, so that object must outlive it.
const json* nested(const json& comparison, const std::string& simpler, const std::string& richer) {
  for (const json& pair : comparison["nested"]) {
    if (pair["simpler"] == simpler && pair["richer"] == richer) return &pair;
  }
  return nullptr;
}

TEST(Compare, SubstrateInhibitionRanksFirstOnItsOwnCurve) {
  ScratchDir dir;
  // KI is 150, below the starting 200, so inhibition shapes the early part of the curve and a law
  // without it fits clearly worse.
  json c = compare(dir, {"pivraxen", {25, 150, 8}, 200, 0, evenly(2, 2, 20), 0.2, 11}, {});
  ASSERT_EQ(c["models"].size(), 4u);  // no CI: querval and fadriel left out
  EXPECT_EQ(c["kind"], "enzyme");
  EXPECT_EQ(c["models"][0]["model"], "pivraxen");
  EXPECT_EQ(c["models"][0]["rank"], 1);
  EXPECT_EQ(c["models"][0]["determined"], 3);
  EXPECT_GT(c["models"][0]["akaike_weight"].get<double>(), 0.99);
  ASSERT_EQ(c["skipped"].size(), 2u);
  EXPECT_EQ(c["skipped"][0]["model"], "querval");
  const json* pair = nested(c, "solkar", "pivraxen");
  ASSERT_NE(pair, nullptr) << c["nested"].dump();
  EXPECT_EQ((*pair)["limit"], "KI -> infinity");
  EXPECT_LT((*pair)["p_value"].get<double>(), 1e-6);
}

TEST(Compare, TheTwoParameterLawRanksFirstOnItsOwnCurve) {
  ScratchDir dir;
  json c = compare(dir, {"solkar", {25, 4}, 100, 0, evenly(1.5, 1.5, 20), 0.2, 5}, {"--models", "solkar,pivraxen"});
  ASSERT_EQ(c["models"].size(), 2u);
  EXPECT_EQ(c["models"][0]["model"], "solkar");
  EXPECT_EQ(c["models"][0]["determined"], 2);
  EXPECT_EQ(c["models"][0]["p"], 2);
  EXPECT_EQ(c["models"][1]["p"], 3);
  double total = 0;
  for (const json& m : c["models"]) total += m["akaike_weight"].get<double>();
  EXPECT_NEAR(total, 1.0, 1e-12);
  const json* pair = nested(c, "solkar", "pivraxen");
  ASSERT_NE(pair, nullptr);
  // The extra KI has only noise to explain here, so its gain must not look significant. Another
  // seed could fall under 0.05 by chance with the code correct.
  EXPECT_GT((*pair)["p_value"].get<double>(), 0.05);
  EXPECT_TRUE(c["models"][0]["fit"]["parameters"].is_array());
}

TEST(Compare, WithAnInhibitorAllSixEnzymeLawsAndFiveNestedPairs) {
  ScratchDir dir;
  json c = compare(dir, {"fadriel", {15, 25, 4}, 100, 10, evenly(2, 2, 12), 0.1, 2}, {});
  EXPECT_EQ(c["models"].size(), 6u);
  EXPECT_EQ(c["skipped"].size(), 0u);
  // Five pairs in all, and the loop finds solkar inside five different laws, so no other pair is
  // reported.
  EXPECT_EQ(c["nested"].size(), 5u);
  for (const char* richer : {"pivraxen", "querval", "fadriel", "inactivation", "product-inhibition"})
    EXPECT_NE(nested(c, "solkar", richer), nullptr) << richer;
}

// On one curve each growth law is the other with its rate and constant rescaled: the
// same RSS, a tie said in words. Curves at different X0 + YLD*S0 tell them apart.
TEST(Compare, TheGrowthLawsTieOnOneCurveAndPartOnTwo) {
  GeneratedCurve first{"varso", {50, 0.6, 0.4}, 100, 10, evenly(0.5, 0.5, 16), 0.2, 4};
  // The same S0 but X0 of 200 against 10, so X0 + YLD*S0 moves by 190 whatever the yield.
  GeneratedCurve second{"varso", {50, 0.6, 0.4}, 100, 200, evenly(0.1, 0.1, 16), 0.2, 5};
  ScratchDir dir;
  dir.write("g1.csv", generated_csv(first));
  dir.write("g2.csv", generated_csv(second));
  CommandResult one = run_command("kinetics", {"compare", "g1.csv"}, dir.path());
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.out.find("No pair of these laws is nested."), std::string::npos) << one.out;
  EXPECT_NE(one.out.find("varso and brelkan fit these data equally well, with as many parameters: the data cannot "
                         "tell them apart."),
            std::string::npos)
      << one.out;

  CommandResult two = run_command("kinetics", {"compare", "--json", "-", "g1.csv", "g2.csv"}, dir.path());
  ASSERT_EQ(two.status, 0) << two.err;
  json c = json::parse(two.out);
  EXPECT_EQ(c["kind"], "growth");
  ASSERT_EQ(c["models"].size(), 2u);
  EXPECT_EQ(c["models"][0]["model"], "varso");
  EXPECT_GT(c["models"][0]["akaike_weight"].get<double>(), 0.99);
  EXPECT_EQ(c["equal_fits"].size(), 0u);
  EXPECT_EQ(c["nested"].size(), 0u);
}

}  // namespace
}  // namespace kin::test
