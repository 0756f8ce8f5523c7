// The report stage: VARSO's regime classifier and its notes, the time-unit label, and the
// replacement of the report file as a whole.

#include "console/report.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "kinetics/records/failure.hpp"
#include "kinetics/records/units.hpp"
#include "stats/stats_harness.hpp"
#include "support/program_run.hpp"

namespace kin {
namespace {

using test::Harness;
using test::records;

TEST(Simkin, FirstTestThatHoldsDecides) {
  // S0, X0 and the three parameters are the inputs, KIND and RATE the expected answers. Many rows
  // turn on XS = X0/YLD, the biomass expressed as substrate: 100/0.5 = 200 in the first.
  struct Case {
    const char* what;
    double S0, X0, KS, YLD, Umax;
    Regime KIND;
    double RATE;  // NAN where no value is set
  };
  // The first row has S0 = 10 KS and XS = 200, above 10 S0 = 100, so it is zero order with rate
  // 0.2 * 200 = 40. Raising KS to 5 leaves S0 at only 2 KS, and the same biomass then gives the
  // Michaelis type. The boundary row has XS = 50/0.5 = 100, exactly 10 S0, and still counts as
  // zero order. Rows with zero YLD or KS cover the divisors that could be zero.
  const Case cases[] = {
      {"zero order, Ko ~ 40", 10, 100, 1, 0.5, 0.2, Regime::ZeroOrder, 40.0},
      {"first order, K1 ~ Umax 60/100", 5, 30, 100, 0.5, 0.2, Regime::FirstOrder, 0.2 * 60 / 100},
      {"Michaelis type, Umax ~ Umax XS", 10, 100, 5, 0.5, 0.2, Regime::MichaelisSolkar, 0.2 * 200},
      {"logarithmic", 100, 10, 5, 0.5, 0.2, Regime::Logarithmic, NAN},
      {"logistic, K2 ~ Umax/KS", 5, 1, 100, 0.5, 0.2, Regime::Logistic, 0.2 / 100},
      {"none", 100, 10, 50, 0.5, 0.2, Regime::None, NAN},
      {"boundaries count: S0 = 10 KS and XS = 10 S0", 10, 50, 1, 0.5, 0.3, Regime::ZeroOrder, 0.3 * 100},
      {"zero YLD: only the substrate tests, logarithmic", 100, 10, 5, 0, 0.2, Regime::Logarithmic, NAN},
      {"zero YLD: logistic", 5, 10, 100, 0, 0.2, Regime::Logistic, 0.2 / 100},
      {"zero YLD: none", 100, 10, 50, 0, 0.2, Regime::None, NAN},
      {"zero KS: saturated, zero order", 10, 100, 0, 0.5, 0.2, Regime::ZeroOrder, 40.0},
      {"zero KS, little biomass: logarithmic", 10, 1, 0, 0.5, 0.2, Regime::Logarithmic, NAN},
  };
  for (const Case& c : cases) {
    // The value -7 cannot come from these non-negative inputs, so finding it afterwards shows that
    // RATE was not assigned.
    double RATE = -7.0;  // untouched where no value is set
    // The parameter order in the vector is KS, YLD, Umax; swapping two of them would still
    // compile.
    const Regime KIND = SIMKIN(c.S0, c.X0, Vector{c.KS, c.YLD, c.Umax}, RATE);
    EXPECT_EQ(KIND, c.KIND) << c.what;
    // NAN compares unequal to everything, itself included, so the rows without a rate need isnan
    // and a check of their own.
    if (std::isnan(c.RATE))
      EXPECT_EQ(RATE, -7.0) << c.what;
    else
      EXPECT_NEAR(RATE, c.RATE, 1e-12) << c.what;
  }
}

TEST(Simkin, NotesOfEachKind) {
  struct Case {
    Regime KIND;
    double RATE;
    std::string text;
  };
  // The rate is printed to four significant digits: 40 as 40.00 and 0.12 as 0.1200, while 0.002,
  // below 0.1, changes to 0.2000E-02. The logarithmic note has no rate, so its 123 must not
  // appear, and None writes nothing at all, not even blank records.
  const Case cases[] = {
      {Regime::ZeroOrder, 40.0,
       records({"", "", "     MAY BE MODELLED BY ZERO ORDER KINETICS:", "",
                "               S=SO-Ko*T                 WHERE Ko ~    40.00    ", ""})},
      {Regime::FirstOrder, 0.12,
       records({"", "", "     MAY BE MODELLED BY FIRST ORDER KINETICS:", "",
                "               S=SO EXP(-K1*T)           WHERE K1 ~   0.1200    ", ""})},
      {Regime::MichaelisSolkar, 40.0,
       records({"", "", "     MAY BE MODELLED BY MICHAELIS SOLKAR KINETICS:", "",
                "               KS*LN(S/SO)+S-SO=Umax*T   WHERE Umax ~    40.00    ", ""})},
      {Regime::Logarithmic, 123.0,
       records({"", "", "     MAY BE MODELLED BY LOGARITHMIC KINETICS:", "",
                "               S=SO+(XO/YLD)*(1-EXP(UMAX*T))", ""})},
      {Regime::Logistic, 0.002,
       records({"", "", "     MAY BE MODELLED BY LOGISTIC KINETICS:", "", "                         SO+XO/YLD",
                "          S = -----------------------------------   WHERE K2 ~  0.2000E-02",
                "               1+((XO/YLD)/SO)*EXP(K2*(SO+XO/Y)*T)", ""})},
      {Regime::None, 1.0, ""},
  };
  for (const Case& c : cases) {
    BufferUnit report;
    write_regime_note(report, c.KIND, c.RATE);
    EXPECT_EQ(report.text(), c.text) << "KIND " << static_cast<int>(c.KIND);
  }
}

TEST(Report, TimeLabels) {
  // Both cases of s, m, h and d are accepted, and the other characters tried, a blank among them,
  // fall back to hours. The labels are padded to five characters, so the text after them keeps its
  // column.
  const std::pair<char, const char*> cases[] = {{'s', "SECs "}, {'S', "SECs "}, {'m', "MINs "}, {'M', "MINs "},
                                                {'h', "HOURS"}, {'H', "HOURS"}, {'d', "DAYS "}, {'D', "DAYS "},
                                                {'X', "HOURS"}, {' ', "HOURS"}, {'y', "HOURS"}};
  for (auto [TUNIT, label] : cases) EXPECT_STREQ(time_label(TUNIT), label) << TUNIT;
}

// A run over a scratch folder, with an objective of the parameters alone.
class ReportFile : public ::testing::Test {
 protected:
  // write_report is given no folder, so the report lands in the working directory; moving into the
  // scratch folder puts it where the tests look for it.
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  // The working directory belongs to the whole process, so it is put back for the tests that
  // follow, and before dir_ is destroyed.
  void TearDown() override { std::filesystem::current_path(old_); }

  // Fills in what a finished search would leave behind. The best first parameter is 1.0 and the
  // error there 1.0, and the objectives of the tests are built around these two numbers.
  static void prepare(RunState& run) {
    run.fit.NOBS = 16;  // no curve table
    run.fit.S0 = 100;
    run.fit.C2 = 10;
    run.search.value = 1.0;
    run.search.best = {1.0, 2.0, 3.0};
    run.settings.TUNIT = 'H';
  }
  // Counts every entry in the scratch folder, so a leftover temporary file shows up whatever its
  // name.
  size_t files() const {
    size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir_.path())) ++n;
    return n;
  }

  // GoogleTest builds a new fixture for each test, so each one starts with its own folder.
  test::ScratchDir dir_;
  std::filesystem::path old_;
};

TEST_F(ReportFile, StopDuringTheReportLeavesTheEarlierReport) {
  dir_.write("VARSOUT.DAT", "EARLIER REPORT\r\n");
  Harness h(3, 16, {}, [](const Vector& x, const FitData&, FitWork&) -> double {
    // At the best values x[0] is exactly 1.0 and the objective returns normally; the stop comes
    // once the interval search tries a larger first parameter.
    if (x[0] > 1.0) throw RunEnd(EXIT_NO_REPORT, "");  // a stop in the middle of the intervals
    return 1.0;
  });
  prepare(h.run);
  EXPECT_THROW(write_report(h.run, h.objective, h.con), RunEnd);
  EXPECT_EQ(dir_.read("VARSOUT.DAT"), "EARLIER REPORT\r\n");
  EXPECT_EQ(files(), 1u);  // no temporary file left behind
}

TEST_F(ReportFile, ReportThatCannotBeCreatedFailsBeforeTheIntervals) {
  // A folder under the report's name cannot be replaced by a file, whatever rights the user
  // running the tests has.
  std::filesystem::create_directory(dir_.file("VARSOUT.DAT"));
  Harness h(3, 16, {}, [](const Vector&, const FitData&, FitWork&) { return 1.0; });
  prepare(h.run);
  // The exception is caught by hand, not with EXPECT_THROW, because its status and its text are
  // checked too.
  try {
    write_report(h.run, h.objective, h.con);
    FAIL() << "the report was written";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.status(), EXIT_ERROR);
    EXPECT_NE(end.report().find("REPORT FILE VARSOUT.DAT"), std::string::npos) << end.report();
  }
  EXPECT_EQ(h.screen.text(), "");  // not even the wait line
  // No evaluation was counted, so the failure came before any work on the intervals.
  EXPECT_EQ(h.work.NCOUNT, 0);
}

TEST_F(ReportFile, CompleteReportReplacesTheEarlierOne) {
  // The old file is far longer than a report, so writing over it without cutting it off would
  // leave a run of x at the end, which the search for "xxx" would find.
  dir_.write("VARSOUT.DAT", std::string(100000, 'x'));
  // The minimum, 1.0 at x[0] = 1, matches the search value and best parameters set by prepare.
  Harness h(3, 16, {}, [](const Vector& x, const FitData&, FitWork&) { return 1.0 + std::fabs(x[0] - 1); });
  prepare(h.run);
  write_report(h.run, h.objective, h.con);
  const std::string text = dir_.read("VARSOUT.DAT");
  // rfind with position 0 can match only at the very start, so this tests for a prefix.
  EXPECT_EQ(text.rfind("            S I M P L E X   O P T I M I Z A T I O N\r\n", 0), 0u);
  EXPECT_EQ(text.find("xxx"), std::string::npos) << text;
  EXPECT_EQ(h.screen.text(), records({"", "  PLEASE WAIT...CALCULATING CONFIDENCE INTERVALS...", "", " ...DONE"}));
  EXPECT_EQ(files(), 1u);
}

TEST_F(ReportFile, TheReportReadsTheRunWithoutChangingIt) {
  Harness h(3, 5, {}, [](const Vector& x, const FitData&, FitWork&) { return 1.0 + std::fabs(x[0] - 1); });
  prepare(h.run);
  h.run.fit.NOBS = 5;  // with the curve table, which fills a table of 20 rows
  h.run.TFAC = 1.0 / 60;
  for (int I = 0; I < 5; ++I) {
    h.run.fit.DATA[I][0] = (I + 1) * 0.1;
    h.run.fit.DATA[I][1] = 50.0 - I;
  }
  // A full copy taken before the call; the loops below run to MAXOBS and MAXVAR, not to 5 and 2,
  // so a write into the unused rows is noticed as well.
  const FitData before = h.run.fit;
  write_report(h.run, h.objective, h.con);
  EXPECT_EQ(h.run.fit.NOBS, 5);
  for (int I = 0; I < MAXOBS; ++I)
    for (int J = 0; J < MAXVAR; ++J) EXPECT_EQ(h.run.fit.DATA[I][J], before.DATA[I][J]) << I << "," << J;
  EXPECT_GT(h.work.NCOUNT, 0);  // the report's evaluations fill the objective's storage instead
}

}  // namespace
}  // namespace kin
