// One fit's verdicts as every output says them: the text's table and advice, the JSON, the
// batch row and the plot's note agree, and what "only ..." names is what the table calls
// determined, with the combinations beside it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "kinetics/analysis.hpp"
#include "plot/plot_build.hpp"
#include "support/command_run.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

using nlohmann::json;

// A competitively inhibited curve near zero order: KC is not determined, KM bounded above
// only, VM determined, and the initial rate is listed beside it.
const std::vector<double> kTimes = {0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75, 2, 2.25, 2.5, 2.75, 3};
const std::vector<double> kConc = {96.0205, 88.7222, 85.2090, 79.7161, 74.7737, 69.8922,
                                   63.9900, 59.8840, 54.5674, 51.6615, 45.1129, 39.8237};

std::string zero_order_csv() {
  std::ostringstream s;
  s << "# s0 = 100\n# ci = 1\n# time-unit = h\ntime,conc\n";
  for (std::size_t i = 0; i < kTimes.size(); ++i) s << kTimes[i] << "," << kConc[i] << "\n";
  return s.str();
}

std::string field(const std::string& row, int k) {
  std::string out;
  int at = 0;
  bool quoted = false;
  for (char ch : row) {
    if (ch == '"') quoted = !quoted;
    else if (ch == ',' && !quoted) ++at;
    else if (at == k) out += ch;
  }
  return out;
}

TEST(VerdictAgreement, TextJsonBatchAndPlotSayTheSame) {
  ScratchDir dir;
  dir.write("z.csv", zero_order_csv());
  const CommandResult js = run_command("kinetics", {"fit", "--model", "fadriel", "--json", "-", "z.csv"}, dir.path());
  ASSERT_EQ(js.status, 0) << js.err;
  const json doc = json::parse(js.out);
  const CommandResult text = run_command("kinetics", {"fit", "--model", "fadriel", "z.csv"}, dir.path());
  ASSERT_EQ(text.status, 0) << text.err;
  const CommandResult batch = run_command("kinetics", {"batch", "--model", "fadriel", "z.csv"}, dir.path());
  ASSERT_EQ(batch.status, 0) << batch.err;
  const std::string row = batch.out.substr(batch.out.find('\n') + 1);

  const std::vector<std::string> expected = {"not determined", "one-sided", "determined"};
  ASSERT_EQ(doc["parameters"].size(), 3u);
  for (int j = 0; j < 3; ++j) {
    const json& p = doc["parameters"][j];
    EXPECT_EQ(p["verdict"], expected[j]) << p.dump();
    // file, column, model, n, termination, then five cells a parameter, the verdict last
    EXPECT_EQ(field(row, 5 + 5 * j + 4).rfind(expected[j], 0), 0u) << row;
  }
  EXPECT_NE(text.out.find("KM is bounded on one side only: KM < "), std::string::npos) << text.out;
  ASSERT_EQ(doc["combinations"].size(), 1u) << doc["combinations"].dump();  // VM is not repeated there
  EXPECT_EQ(doc["combinations"][0]["name"], "initial rate");
  EXPECT_NE(field(row, 22).find("VM S0/(KM (1 + CI/KC) + S0)="), std::string::npos) << row;
  EXPECT_EQ(field(row, 22).find("VM="), std::string::npos) << row;
  EXPECT_NE(text.out.find("KC is not determined by these data; only VM = 21.3 mg/L per hour and VM S0/(KM (1 + CI/KC) + "
                          "S0) = 20.3 mg/L per hour (the initial rate) are."),
            std::string::npos)
      << text.out;

  // The plot's note, from the same fit.
  analysis::Problem pb;
  pb.model = analysis::find_model("fadriel");
  pb.curves = {{"z.csv", 100, 1, kTimes, kConc}};
  const analysis::Result r = analysis::analyse(pb, analysis::Options{});
  cli::PlotSources sources;
  sources.fit = &r;
  const cli::Figure f = cli::fit_figure(*pb.model, pb.curves, sources, cli::FigureOptions{});
  ASSERT_EQ(f.notes.size(), 3u);
  EXPECT_EQ(f.notes[0], "KC is not determined by these data");
  EXPECT_EQ(f.notes[1], "KM is bounded on one side only by these data");
  EXPECT_EQ(f.notes[2].rfind("determined: VM = 21.26 mg/L/h, VM S0/(KM (1 + CI/KC) + S0) = 20.3", 0), 0u) << f.notes[2];
}

}  // namespace
}  // namespace kin::test
