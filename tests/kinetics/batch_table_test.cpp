// The batch summary's rows: the header scripts rely on, open ends and values that are no
// result as empty cells, combinations in their short form, cells quoted where CSV needs it.

#include <gtest/gtest.h>

#include <cmath>

#include "batch/batch_table.hpp"

namespace kin::test {
namespace {

using namespace kin::analysis;

TEST(BatchTable, HeaderRowsAndErrorRowsHaveTheirCellsInPlace) {
  const ModelInfo& solkar = *find_model("solkar");
  EXPECT_EQ(cli::batch_header(solkar),
            "file,column,model,n,termination,KS,KS_se,KS_lower,KS_upper,KS_verdict,"
            "Umax,Umax_se,Umax_lower,Umax_upper,Umax_verdict,rss,aicc,combinations,error");

  Result r;
  r.termination = Termination::converged;
  r.n = 20;
  r.rss = 0.5;
  r.aicc = -12.25;
  ParameterResult ks{"KS", "mg/L", 850.25, std::nullopt, {1.5, std::nullopt}, {}, Verdict::one_sided, false};
  ParameterResult umax{"Umax", "mg/L/h", 0.1 + 0.2, 0.01, {std::nullopt, std::nan("")}, {}, Verdict::determined, false};
  r.parameters = {ks, umax};
  r.combinations = {{"Umax/KS", "1/h", 1.20749, {1.1, 1.3}}, {"KS*Umax", "", 2, {std::nullopt, 3}}};
  EXPECT_EQ(cli::result_row({"plate, run 2.csv", "A1"}, solkar, r),
            "\"plate, run 2.csv\",A1,solkar,20,converged,850.25,,1.5,,one-sided,"
            "0.30000000000000004,0.01,,,determined,0.5,-12.25,\"Umax/KS=1.207[1.1,1.3];KS*Umax=2[,3]\",");

  r.termination = Termination::iteration_limit;
  r.message = "the optimiser stopped\nat its limit";
  const std::string stopped = cli::result_row({"a.csv", ""}, solkar, r);
  EXPECT_EQ(stopped.rfind("a.csv,,solkar,20,iteration limit,850.25,", 0), 0u) << stopped;
  EXPECT_EQ(stopped.substr(stopped.rfind(',')), ",the optimiser stopped at its limit") << "one record";

  EXPECT_EQ(cli::error_row({"notes.txt", ""}, solkar, "notes.txt: no \"numbers\""),
            "notes.txt,,solkar,,failed,,,,,,,,,,,,,,\"notes.txt: no \"\"numbers\"\"\"");
}

// A text cell is marked for spreadsheets, then quoted for CSV; an error's line ends are
// blanks before it is judged, so one that begins with a CR is not marked.
TEST(BatchTable, TextCellsAreMarkedThenQuoted) {
  const ModelInfo& solkar = *find_model("solkar");
  EXPECT_EQ(cli::error_row({"=HYPERLINK(\"x\"),1.csv", "-A1"}, solkar, "\rline one\nline two"),
            "\"'=HYPERLINK(\"\"x\"\"),1.csv\",'-A1,solkar,,failed,,,,,,,,,,,,,, line one line two");
  EXPECT_EQ(cli::error_row({"'quoted.csv", "@B2"}, solkar, "+1, then \"more\"", 12, true),
            "''quoted.csv,'@B2,solkar,12,failed,,,,,,,,,,,,,,\"'+1, then \"\"more\"\"\",,,");
  EXPECT_EQ(cli::interrupted_row({"\tw.csv", ""}, solkar),
            "'\tw.csv,,solkar,,interrupted,,,,,,,,,,,,,,not fitted: the batch was interrupted");
}

TEST(BatchTable, RecordsParseBackToTheirCells) {
  std::vector<std::string> cells;
  ASSERT_TRUE(cli::parse_csv_record("\"a,b\",,\"say \"\"hi\"\"\",x", cells));
  EXPECT_EQ(cells, (std::vector<std::string>{"a,b", "", "say \"hi\"", "x"}));
  EXPECT_FALSE(cli::parse_csv_record("\"open,cell", cells));
  for (const std::string text : {"plain", "with,comma", "with \"quote\"", ""}) {
    ASSERT_TRUE(cli::parse_csv_record(cli::csv_cell(text) + ",end", cells));
    EXPECT_EQ(cells, (std::vector<std::string>{text, "end"}));
  }
}

}  // namespace
}  // namespace kin::test
