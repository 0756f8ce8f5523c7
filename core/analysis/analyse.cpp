// The analysis of a problem: not yet built beyond its interface.

#include "core/analysis/analysis.hpp"

namespace kin::analysis {

Result analyse(const Problem&, const Options&) {
  Result r;
  r.termination = Termination::failed;
  r.message = "the analysis is not implemented yet";
  return r;
}

std::vector<double> concentrations(const ModelInfo&, std::span<const double>, double s0, double,
                                   std::span<const double> t) {
  return std::vector<double>(t.size(), s0);
}

}  // namespace kin::analysis
