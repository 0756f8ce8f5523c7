// The command on the two laws of its own and on the residual diagnostics: compare ranks
// the law that made the curves first and its F test rejects the two-parameter law; the
// report says when the residuals run in long stretches, the JSON and (only when asked)
// the batch summary carry the runs test, the picture marks it; import refuses the laws
// no program has.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "kinetics/curve_fixtures.hpp"
#include "plot/plot_build.hpp"
#include "support/command_run.hpp"
#include "reliability/harness.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

using json = nlohmann::json;

// Finds the F test that sets "solkar" against `richer` in the command's JSON. The pointer leads
// into `comparison`, so the caller must keep that object alive while using it; nullptr means no
// such pair was reported, which the tests assert against before they dereference.
const json* nested(const json& comparison, const std::string& richer) {
  for (const json& pair : comparison["nested"])
    if (pair["simpler"] == "solkar" && pair["richer"] == richer) return &pair;
  return nullptr;
}

// Writes each curve as c0.csv, c1.csv and so on, runs one joint compare over them all and parses
// the JSON that `--json -` puts on standard output. A failed exit is only an EXPECT, since gtest's
// ASSERT cannot be used in a function that returns a value; output that is not JSON then makes the
// parse throw, which also fails the test.
json compare(ScratchDir& dir, const std::vector<GeneratedCurve>& curves) {
  std::vector<std::string> args{"compare", "--json", "-"};
  for (size_t i = 0; i < curves.size(); ++i) {
    const std::string name = "c" + std::to_string(i) + ".csv";
    dir.write(name, generated_csv(curves[i]));
    args.push_back(name);
  }
  CommandResult r = run_command("kinetics", args, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  return json::parse(r.out);
}

TEST(NewLaws, CompareRanksTheInactivatingEnzymeFirstAndRejectsTheTwoParameterLaw) {
  ScratchDir dir;
  json c = compare(dir, {{"inactivation", {30, 12, 0.15}, 100, 0, evenly(0.6, 0.6, 20), 0.3, 8}});
  ASSERT_EQ(c["models"].size(), 4u);  // no CI: querval and fadriel left out
  EXPECT_EQ(c["models"][0]["model"], "inactivation");
  // Parameters come in the law's own order, KS, Umax, kinact, so index 2 is the one that the
  // two-parameter law lacks.
  EXPECT_EQ(c["models"][0]["fit"]["parameters"][2]["verdict"], "determined");
  const json* pair = nested(c, "inactivation");
  ASSERT_NE(pair, nullptr) << c["nested"].dump();
  EXPECT_EQ((*pair)["limit"], "kinact = 0");
  // kinact = 0 lies on the edge of the allowed range, not inside it. An estimate can only move
  // away from it in one direction, so the plain F distribution is not the right reference for this
  // pair.
  EXPECT_EQ((*pair)["reference"], "boundary mixture of 0 and F");
  EXPECT_LT((*pair)["p_value"].get<double>(), 1e-6);
}

TEST(NewLaws, CompareRanksProductInhibitionFirstOverSeveralStartingConcentrations) {
  ScratchDir dir;
  std::vector<GeneratedCurve> curves;
  // Several S0 are needed because within one curve the product is tied to the substrate still
  // left, which leaves KP and KS open, as the next test shows. S0 doubles as the seed, so the
  // three curves get different noise.
  for (double s0 : {40.0, 100.0, 250.0})
    curves.push_back({"product-inhibition", {30, 12, 60}, s0, 0, evenly(0.6, 0.6, 20), 0.3,
                      static_cast<unsigned>(s0)});
  json c = compare(dir, curves);
  EXPECT_EQ(c["models"][0]["model"], "product-inhibition");
  // Here "determined" is a count: KS, Umax and KP are all pinned down by the joint fit.
  EXPECT_EQ(c["models"][0]["determined"], 3);
  const json* pair = nested(c, "product-inhibition");
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ((*pair)["limit"], "KP -> infinity");
  EXPECT_LT((*pair)["p_value"].get<double>(), 1e-6);
}

TEST(NewLaws, OneCurveLeavesKPAndKSOpenAndTheReportSaysSo) {
  ScratchDir dir;
  dir.write("one.csv", generated_csv({"product-inhibition", {30, 12, 60}, 100, 0, evenly(0.6, 0.6, 20), 0.3, 3}));
  CommandResult r = run_command("kinetics", {"fit", "--model", "product-inhibition", "one.csv"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // rfind with position 0 can match only at the start, so this demands that the report opens with
  // the line.
  EXPECT_EQ(r.out.rfind("product-inhibition fitted to one.csv\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("not determined by these data"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("fit several starting concentrations jointly"), std::string::npos) << r.out;
}

TEST(NewLaws, WithoutInactivationKinactRunsToZeroAndTheWordsSaySo) {
  // Not "zero order" or "first order", as the words of a saturation constant would say.
  ScratchDir dir;
  // The curve comes from the two-parameter law, so the extra parameter has nothing to describe and
  // the fit drives it to its lower limit.
  dir.write("s.csv", generated_csv({"solkar", {30, 12}, 100, 0, evenly(0.6, 0.6, 20), 0.2, 6}));
  CommandResult r = run_command("kinetics", {"fit", "--model", "inactivation", "s.csv"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("kinact -> 0: no loss of activity shows over the curve."), std::string::npos) << r.out;
}

TEST(NewLaws, ModelsListsThemAndImportRefusesThem) {
  ScratchDir dir;
  CommandResult m = run_command("kinetics", {"models"}, dir.path());
  ASSERT_EQ(m.status, 0);
  EXPECT_NE(m.out.find("inactivation no program (enzyme law)\n"
                       "  rate law:   -dS/dt = Umax e^(-kinact t) S/(KS + S)  (enzyme inactivation during the assay)\n"
                       "  parameters: KS (mg/L), Umax (mg/L/h), kinact (1/h)\n"),
            std::string::npos)
      << m.out;
  EXPECT_NE(m.out.find("  parameters: KS (mg/L), Umax (mg/L/h), KP (mg/L)\n"), std::string::npos);
  dir.write("c.csv", kSmallCurve);
  for (const char* law : {"inactivation", "product-inhibition"}) {
    CommandResult r = run_command("kinetics", {"import", "c.csv", "--model", law}, dir.path());
    EXPECT_EQ(r.status, 2) << law;
    EXPECT_NE(r.err.find(std::string(law) + " is fitted by kinetics only: no program has a data file for it"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
  }
  // The folder still holds the input alone, so neither refused import left a file behind.
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"c.csv"});
}

// An inactivating enzyme's curve, fitted by the two-parameter law.
std::string missed_curve() { return generated_csv({"inactivation", {30, 12, 0.3}, 100, 0, evenly(0.6, 0.6, 20), 0.1, 4}); }

TEST(Diagnostics, TheReportSaysWhenTheResidualsRunInLongStretches) {
  ScratchDir dir;
  dir.write("w.csv", missed_curve());
  CommandResult r = run_command("kinetics", {"fit", "--model", "solkar", "--json", "fit.json", "w.csv"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("The residuals of w.csv run in long stretches ("), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("the law misses a trend in this curve.\nTry `kinetics compare --models "
                       "solkar,pivraxen,inactivation,product-inhibition` on these curves.\n"),
            std::string::npos)
      << r.out;
  const json j = json::parse(dir.read("fit.json"));
  const json& c = j["curves"][0];
  // Few sign changes among the residuals give few runs and a small p-value; neighbours on the same
  // side of zero also make the autocorrelation positive. At least two runs means that the
  // residuals do change sign somewhere.
  EXPECT_LT(c["runs_p"].get<double>(), 0.05);
  EXPECT_GE(c["runs"].get<int>(), 2);
  EXPECT_GT(c["autocorrelation"].get<double>(), 0.3);
  // A single curve has no replicates, hence no pure error to test the law against.
  EXPECT_TRUE(j["lack_of_fit"].is_null());

  // The law that made it: no sentence.
  CommandResult right = run_command("kinetics", {"fit", "--model", "inactivation", "w.csv"}, dir.path());
  // A runs test can also flag noise by chance, so this depends on the fixed seed in
  // `missed_curve`; check both halves of the test after changing it.
  EXPECT_EQ(right.out.find("long stretches"), std::string::npos) << right.out;
}

TEST(Diagnostics, ReplicateColumnsAtOneS0GiveTheLackOfFitTest) {
  // Three columns of one file at the S0 of its comment line: replicates.
  std::string csv = "# time-unit = h\n# s0 = 100\ntime,a,b,c\n";
  const std::vector<double> t = evenly(0.6, 0.6, 20);
  std::vector<std::vector<double>> cols;
  for (unsigned k = 0; k < 3; ++k) {
    // Same parameters and times for each column; only the seed, 20 to 22, differs, so the columns
    // disagree by noise alone.
    GeneratedCurve g{"inactivation", {30, 12, 0.3}, 100, 0, t, 0.2, 20 + k};
    const std::string one = generated_csv(g);
    std::vector<double> v;
    size_t at = one.find("\n0,");  // the time-0 row, then the observations
    at = one.find('\n', at + 1);
    // `at` stands on the newline before the next row, and the loop ends when that newline is the
    // last character. The generated text must therefore end with a newline.
    while (at + 1 < one.size()) {
      const size_t end = one.find('\n', at + 1);
      const std::string row = one.substr(at + 1, end - at - 1);
      v.push_back(std::stod(row.substr(row.find(',') + 1)));
      at = end;
    }
    cols.push_back(v);
  }
  // Seventeen significant digits carry each double through the text unchanged. No time-0 row is
  // written: S0 comes from the comment line.
  for (size_t i = 0; i < t.size(); ++i)
    csv += fmt::format("{},{:.17g},{:.17g},{:.17g}\n", t[i], cols[0][i], cols[1][i], cols[2][i]);
  ScratchDir dir;
  dir.write("rep.csv", csv);
  CommandResult r = run_command(
      "kinetics", {"fit", "--model", "solkar", "--columns", "time,a,b,c", "--json", "fit.json", "rep.csv"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Lack of fit against the replicates (1 set of replicate curves): F = "), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(": the law misses what the replicates agree on."), std::string::npos) << r.out;
  const json j = json::parse(dir.read("fit.json"));
  // Pure error: 20 times with 3 replicates each give 20 * (3 - 1) = 40 degrees of freedom. Of the
  // 60 observations, less 2 fitted parameters and these 40, 18 remain for lack of fit.
  EXPECT_EQ(j["lack_of_fit"]["pure_error_df"], 40);
  EXPECT_EQ(j["lack_of_fit"]["lack_of_fit_df"], 60 - 2 - 40);
  EXPECT_LT(j["lack_of_fit"]["p_value"].get<double>(), 1e-3);
}

TEST(Diagnostics, TheBatchSummaryHasTheColumnsOnlyWhenAsked) {
  ScratchDir dir;
  dir.write("w.csv", missed_curve());
  CommandResult plain = run_command("kinetics", {"batch", "--model", "solkar", "--no-profiles", "w.csv"}, dir.path());
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::string header = plain.out.substr(0, plain.out.find('\n'));
  // The expected ending is 27 characters long; the plain header stops at "error", with no
  // diagnostics after it.
  EXPECT_EQ(header.substr(header.size() - 27), "rss,aicc,combinations,error");
  CommandResult asked =
      run_command("kinetics", {"batch", "--model", "solkar", "--no-profiles", "--diagnostics", "w.csv"}, dir.path());
  ASSERT_EQ(asked.status, 0) << asked.err;
  EXPECT_EQ(asked.out.substr(0, asked.out.find('\n')), header + ",runs,runs_p,autocorrelation");
  // The same row with three cells more: the runs, a p-value below 5%, the autocorrelation.
  const std::string row = asked.out.substr(asked.out.find('\n') + 1);
  // Still carries its final newline, which the prefix check below drops because the longer row
  // goes on with a comma there.
  const std::string plain_row = plain.out.substr(plain.out.find('\n') + 1);
  ASSERT_EQ(row.rfind(plain_row.substr(0, plain_row.size() - 1), 0), 0u) << row;
  // The dropped newline and the added comma take up the same one character, so this offset lands
  // on the first new cell: "x,y\n" has size 4, and "x,y,5,0.01,0.6\n" from 4 on is "5,0.01,0.6\n".
  const std::string extra = row.substr(plain_row.size());
  const size_t a = extra.find(','), b = extra.find(',', a + 1);
  EXPECT_GE(std::stoi(extra.substr(0, a)), 2) << extra;
  EXPECT_LT(std::stod(extra.substr(a + 1, b - a - 1)), 0.05) << extra;
  EXPECT_GT(std::stod(extra.substr(b + 1)), 0.3) << extra;
}

TEST(Diagnostics, ThePictureMarksTheCurveInItsResidualPanel) {
  analysis::Curve c;
  c.label = "w.csv";
  c.s0 = 100;
  c.t = evenly(0.6, 0.6, 20);
  // Exact concentrations from the inactivation law; the seeded noise is added below, so the misfit
  // under "solkar" comes from the law rather than from scatter.
  c.c = analysis::concentrations(*analysis::find_model("inactivation"), std::vector<double>{30, 12, 0.3}, 100, 0, c.t);
  std::mt19937 random(5);
  std::normal_distribution<double> noise(0, 0.1);
  for (double& v : c.c) v += noise(random);
  analysis::Problem pb;
  pb.model = analysis::find_model("solkar");
  pb.curves = {c};
  analysis::Options o;
  o.profiles = false;
  const analysis::Result wrong = analysis::analyse(pb, o);
  cli::PlotSources sources;
  // `sources` only points at the result, so `wrong` must outlive the figure call, and the pointer
  // has to be moved to `right` before the second figure.
  sources.fit = &wrong;
  const cli::Figure f = cli::fit_figure(*pb.model, {c}, sources, {});
  ASSERT_EQ(f.curves.size(), 1u);
  EXPECT_TRUE(f.curves[0].residuals_run);
  EXPECT_NE(f.curves[0].residual_note.find("runs in 20 residuals (runs test p = "), std::string::npos)
      << f.curves[0].residual_note;
  // Only the law changes; data and options stay the same, so the mark must vanish because of the
  // fit.
  pb.model = analysis::find_model("inactivation");
  const analysis::Result right = analysis::analyse(pb, o);
  sources.fit = &right;
  EXPECT_FALSE(cli::fit_figure(*pb.model, {c}, sources, {}).curves[0].residuals_run);
}

}  // namespace
}  // namespace kin::test
