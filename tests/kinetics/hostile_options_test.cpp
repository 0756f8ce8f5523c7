// Options at their limits and beyond: refused with status 2 and a message, nothing
// written, never a crash or the machine's memory spent on them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kinetics/curve_fixtures.hpp"
#include "kinetics/kinetics_run.hpp"
#include "support/program_run.hpp"

namespace kin::test {
namespace {

TEST(HostileOptions, OutOfRangeValuesAreRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string message;  // a part of the message on standard error
  };
  const std::vector<Case> cases = {
      {{"batch", "--model", "solkar", "--jobs", "2147483647", "a.csv"}, "--jobs 2147483647: give from 1 to 1024"},
      {{"batch", "--model", "solkar", "--jobs", "10000000", "a.csv"}, "--jobs 10000000: give from 1 to 1024"},
      {{"batch", "--model", "solkar", "--jobs", "1025", "a.csv"}, "give from 1 to 1024"},
      {{"batch", "--model", "solkar", "--jobs", "-3", "a.csv"}, "give from 1 to 1024"},
      {{"batch", "--model", "solkar", "--jobs", "99999999999999", "a.csv"}, "--jobs"},
      {{"batch", "--model", "solkar", "--shard", "1/2147483647", "--jobs", "1", "a.csv"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[4] + " " + c.args[5]);
    ScratchDir dir;
    dir.write("a.csv", kSmallCurve);
    const KineticsRun r = run_kinetics(c.args, dir.path());
    if (c.message.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;  // a slice of far more slices than files is the header alone
      continue;
    }
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(HostileOptions, TheSameFileTwiceIsColumnsOnceEach) {
  ScratchDir dir;
  dir.write("a.csv", kSmallCurve);
  const KineticsRun r = run_kinetics({"fit", "--model", "solkar", "--columns", "time,conc,conc", "a.csv"}, dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("\"conc\" is named twice"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kin::test
