// The verdict in words, on results made by hand: what is open, what the data fix
// instead, and what to measure next, by the law and the parameter left open.

#include <gtest/gtest.h>

#include "output/result_text.hpp"

namespace kin::cli {
namespace {

using analysis::Verdict;

// One row of the table: a result in short form and the exact sentences that advice must return for
// it, in order.
struct Case {
  // Also the name of the instantiated test, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  const char* model;
  // No longer than the model's parameter list, which result_of indexes in step with it.
  std::vector<Verdict> verdicts;  // per parameter, programs' order
  std::vector<analysis::Combination> combinations;
  std::vector<std::string> sentences;
  bool bounded_above = false;  // a one-sided parameter has an upper end, not a lower one
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// failures then show the row's name, not its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Expands a row into a converged result. The model's name must be a known one, since the pointer
// from find_model is dereferenced at once. Each value is 10, hence "Umax = 10 mg/L per hour" in
// the sentences. No curves are filled in; tests that need them add their own.
analysis::Result result_of(const Case& c) {
  const analysis::ModelInfo& model = *analysis::find_model(c.model);
  analysis::Result r;
  r.termination = analysis::Termination::converged;
  for (size_t i = 0; i < c.verdicts.size(); ++i) {
    analysis::ParameterResult p;
    p.name = model.parameters[i];
    p.unit = model.units[i];
    p.value = 10;
    p.verdict = c.verdicts[i];
    // The sentences show three significant digits: 259.4 becomes "> 259", and 7.214 below becomes
    // "< 7.21".
    if (p.verdict == Verdict::one_sided) p.profile.lower = 259.4;
    if (p.verdict == Verdict::one_sided && c.bounded_above) {
      // The end set just above has to go, or the parameter would be bounded on both sides.
      p.profile.lower.reset();
      p.profile.upper = 7.214;
    }
    r.parameters.push_back(p);
  }
  r.combinations = c.combinations;
  return r;
}

const Verdict D = Verdict::determined;
const Verdict N = Verdict::not_determined;
const Verdict S = Verdict::one_sided;
const std::string kMoreConversion = "Measure to higher conversion, or fit several starting concentrations jointly.";

// Later tests pick rows 0, 2, 3 and 4 by position, so a new row belongs at the end. Numbers and
// units are reworded on the way out: 1.2071 with "1/h" reads "1.21 per hour", while "(mg/L)^2"
// stays as it is.
std::vector<Case> cases() {
  return {
      {"AllDetermined", "solkar", {D, D}, {}, {"Every parameter is determined by these data at the 95% level."}},
      {"LowConversion",
       "solkar",
       {N, D},
       {{"Umax/KS", "1/h", 1.2071, {1.1, 1.3}}},
       {"KS is not determined by these data; only Umax = 10 mg/L per hour and Umax/KS = 1.21 per hour are. " +
        kMoreConversion}},
      {"NothingFixed", "solkar", {N, N}, {}, {"KS and Umax are not determined by these data. " + kMoreConversion}},
      {"InhibitedCurveAlone",
       "fadriel",
       {N, N, D},
       {{"VM", "mg/L/h", 0.2239, {0.2211, 0.2267}}},  // VM alone, as a stored result may list it: named once
       {"KC and KM are not determined by these data; only VM = 10 mg/L per hour is. Fit a control curve without "
        "inhibitor (CI = 0) jointly with this one, or curves at several inhibitor concentrations."}},
      {"SubstrateInhibitionAtAnEdge",
       "pivraxen",
       {N, N, D},
       {{"VM/KM", "1/h", 0.5, {0.45, 0.55}}, {"KM*KI", "(mg/L)^2", 900, {800, 1000}}},
       {"KM and KI are not determined by these data; only VM = 10 mg/L per hour, VM/KM = 0.5 per hour and KM*KI = 900 "
        "(mg/L)^2 are. "
        "Measure at starting concentrations well above KM, where substrate inhibition shows, or fit several "
        "starting concentrations jointly."}},
      {"BoundedBelowOnly",
       "solkar",
       {S, D},
       {{"Umax/KS", "1/h", 0.2021, {0.1946, 0.2621}}},
       {"KS is bounded on one side only: KS > 259 mg/L at the 95% level.",
        "The data determine Umax/KS = 0.202 per hour. " + kMoreConversion}},
      {"BoundedAboveOnly",
       "varso",
       {S, D, D},
       {},
       {"KS is bounded on one side only: KS < 7.21 mg/L at the 95% level.",
        "Measure more often late in the run, where the substrate falls to the order of KS."},
       true},
      // Nothing open under "determined": a product with an open end, or a parameter alone
      // that the table calls one-sided, is not listed.
      {"OpenProductsAreNotDetermined",
       "pivraxen",
       {S, N, S},
       {{"KM", "mg/L", 77.4, {37, 120}}, {"VM", "mg/L/h", 181, {142, 300}}, {"KM*KI", "(mg/L)^2", 5, {1.7, std::nullopt}}},
       {"KM is bounded on one side only: KM > 259 mg/L at the 95% level.",
        "VM is bounded on one side only: VM > 259 mg/L per hour at the 95% level.",
        "KI is not determined by these data. Measure at starting concentrations well above KM, where substrate "
        "inhibition shows, or fit several starting concentrations jointly."}},
  };
}

// Empty, it only carries the row. The plain tests below can share its name because the
// instantiated suite is called Cases/Advice.
class Advice : public ::testing::TestWithParam<Case> {};

TEST_P(Advice, SaysWhatIsOpenAndWhatToMeasure) {
  const Case& c = GetParam();
  // Whole vectors are compared, so a missing, extra or reordered sentence fails as well as a
  // changed word. The 0.95 is what the text shows as "95%".
  EXPECT_EQ(advice(result_of(c), *analysis::find_model(c.model), 0.95), c.sentences);
}

INSTANTIATE_TEST_SUITE_P(Cases, Advice, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Advice, AControlIsAskedForOnlyWhenTheFitHasNone) {
  analysis::Result r = result_of(cases()[3]);  // InhibitedCurveAlone
  // The last number sets the curves apart: 0 makes the first one the control, so the advice must
  // no longer ask for one.
  r.curves = {{"control.csv", 10, 1, 2, 0}, {"inhibited.csv", 10, 1, 2, 0.0269}};
  const std::vector<std::string> s = advice(r, *analysis::find_model("fadriel"), 0.95);
  // Stops here on a wrong count, as s[0] on an empty vector would be undefined.
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].find("control curve"), std::string::npos) << s[0];
  EXPECT_NE(s[0].find("several inhibitor concentrations jointly with the control"), std::string::npos) << s[0];
}

TEST(Advice, SeveralStartingConcentrationsAreAskedForOnlyWhenTheFitHasOne) {
  // Without curves, both rows expect advice that ends by suggesting several starting
  // concentrations.
  for (std::size_t k : {2u, 4u}) {  // NothingFixed, SubstrateInhibitionAtAnEdge
    analysis::Result r = result_of(cases()[k]);
    // Two different starting concentrations, 85 and 130, so that suggestion has nothing left to
    // add.
    r.curves = {{"a8.csv", 10, 1, 85, 0}, {"a9.csv", 10, 1, 130, 0}};
    const std::vector<std::string> s = advice(r, *analysis::find_model(cases()[k].model), 0.95);
    ASSERT_FALSE(s.empty());
    // What to measure next closes the last sentence, so only that one is searched.
    EXPECT_EQ(s.back().find("several starting concentrations"), std::string::npos) << s.back();
  }
}

TEST(Advice, AnOptimiserThatStoppedSaysSoFirst) {
  // With every parameter determined, the one sentence beyond the usual verdict must come from the
  // termination.
  analysis::Result r = result_of(cases()[0]);
  r.termination = analysis::Termination::iteration_limit;
  r.message = "the optimiser stopped at its iteration limit";
  // A level other than the table's 0.95 shows that the percentage follows the argument.
  std::vector<std::string> s = advice(r, *analysis::find_model("solkar"), 0.9);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0],
            "The optimiser did not converge (iteration limit): the optimiser stopped at its iteration limit; the "
            "figures are those of the last point it reached.");
  EXPECT_EQ(s[1], "Every parameter is determined by these data at the 90% level.");
}

}  // namespace
}  // namespace kin::cli
