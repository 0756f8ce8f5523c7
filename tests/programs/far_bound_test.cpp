// A confidence interval whose upper bound lies far above the best fit: the upward search
// runs as long as its own tests say, and the bound is reported as a number.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/program_run.hpp"

namespace kin {
namespace {

using test::crlf;
using test::run_program;
using test::ScratchDir;

// PIVRAXEN, times in seconds, KM held by its negative guess. The substrate is barely
// consumed, so RSS falls very slowly as VM rises: the upward search for VM crosses the
// critical RSS after about 297,000 tenths of its best-fit value.
const char* const SLOW_VM = R"(     8    3    2SN
     115.200    
    -32.94    
     256.2    
     4.46300    
   0.4555       110.1    
    4.100       107.3    
    7.744       93.32    
    11.39       87.09    
    15.03       71.80    
    18.68       68.24    
    22.32       53.14    
    25.96       46.83    
)";

std::string line_of(const std::string& text, int number) {
  std::istringstream in(text);
  std::string line;
  for (int k = 0; k < number && std::getline(in, line);) ++k;
  return line;
}

TEST(FarBound, UpperBoundThirtyThousandTimesTheBestFitIsReported) {
  ScratchDir dir;
  dir.write("PIVRIN.DAT", crlf(SLOW_VM));
  auto result = run_program("pivraxen", dir, "\n99\n0\n");
  ASSERT_EQ(result.status, 0) << result.screen;
  const std::string report = dir.read("PIVROUT.DAT");
  EXPECT_EQ(line_of(report, 39), "      X(2)      256.2           0.0000E+00    NO CONVERGENCE\r");
  EXPECT_EQ(line_of(report, 40), "      X(3)      4.909           0.0000E+00      0.1460E+06\r");
}

}  // namespace
}  // namespace kin
