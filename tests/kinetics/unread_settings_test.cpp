// Setting lines and cells that hold no usable number: the run names the line and says
// why it was not read, instead of failing later at another line; and a fit with every
// parameter held evaluates the held values and says that nothing was fitted.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <vector>

#include "kinetics/kinetics_run.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

TEST(UnreadSettings, TheLineAndTheReasonAreNamed) {
  struct Case {
    std::string line;     // the second line of the file
    std::string first_row;
    std::vector<std::string> extra;
    std::string message;  // standard error, whole
  };
  const std::string setting = "kinetics: a.csv:2: the setting \"# s0 = ...\" is not read: its value is ";
  const std::vector<Case> cases = {
      {"# s0 = nan", "1,90", {}, setting + "not a finite number: \"nan\"\n"},
      {"# s0 = 1e400", "1,90", {}, setting + "too large a number (beyond 1.8e308): \"1e400\"\n"},
      {"# s0 = 1e-400", "1,90", {}, setting + "too small a number (it underflows to 0): \"1e-400\"\n"},
      {"# s0 = 100 mg/L", "1,90", {},
       setting + "a number followed by \"mg/L\" (a number alone is read; a unit has a line of its own): \"100 mg/L\"\n"},
      {"# S0 = abc", "0,100", {}, setting + "not a number: \"abc\"\n"},
      {"# x0 = inf", "0,100", {"--model", "varso"},
       "kinetics: a.csv:2: the setting \"# x0 = ...\" is not read: its value is not a finite number: \"inf\"\n"},
      {"# a note", "1,1e-400", {}, "kinetics: a.csv:4:2: too small a number (it underflows to 0): \"1e-400\"\n"},
      {"# a note", "1,-1e999", {}, "kinetics: a.csv:4:2: too large a number (beyond 1.8e308): \"-1e999\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " / " + c.first_row);
    ScratchDir dir;
    dir.write("a.csv", "# time-unit = h\n" + c.line + "\ntime,c\n" + c.first_row + "\n2,80\n3,70\n4,60\n");
    std::vector<std::string> args = {"fit"};
    if (c.extra.empty()) args.insert(args.end(), {"--model", "solkar"});
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.push_back("a.csv");
    const KineticsRun r = run_kinetics(args, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.message);
  }
  // An option that gives the value leaves the unread line aside.
  ScratchDir dir;
  dir.write("a.csv", "# time-unit = h\n# s0 = nan\ntime,c\n1,90\n2,80\n3,70\n4,60\n");
  EXPECT_NE(run_kinetics({"fit", "--model", "solkar", "--s0", "100", "a.csv"}, dir.path()).status, 2);
}

// The held values' RSS against the law solved here by bisection, with nothing fitted.
TEST(UnreadSettings, EveryParameterHeldIsEvaluatedNotFitted) {
  ScratchDir dir;
  const std::vector<double> t = {1, 2, 3, 4}, c = {90, 80, 70, 60};
  std::string csv = "# time-unit = h\n# start = KS=-30,Umax=-5\ntime,c\n0,100\n";
  double rss = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    csv += fmt::format("{},{}\n", t[i], c[i]);
    const double e = c[i] - saturation_s(100, 30, 5, t[i]);
    rss += e * e;
  }
  dir.write("a.csv", csv);
  const KineticsRun fit = run_kinetics({"fit", "--model", "solkar", "--json", "-", "a.csv"}, dir.path());
  ASSERT_EQ(fit.status, 0) << fit.err;
  const size_t at = fit.out.find("\"rss\": ");
  ASSERT_NE(at, std::string::npos) << fit.out;
  EXPECT_NEAR(std::stod(fit.out.substr(at + 7)), rss, 1e-6 * rss);
  EXPECT_NE(fit.out.find("nothing was fitted"), std::string::npos);
  const KineticsRun text = run_kinetics({"fit", "--model", "solkar", "a.csv"}, dir.path());
  EXPECT_NE(text.out.find("Nothing was fitted: every parameter is held"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("is determined"), std::string::npos) << text.out;
  const KineticsRun batch = run_kinetics({"batch", "--model", "solkar", "a.csv"}, dir.path());
  EXPECT_NE(batch.out.find(",every parameter is held fixed: nothing was fitted"), std::string::npos) << batch.out;
}

}  // namespace
}  // namespace kin::test
