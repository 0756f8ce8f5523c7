// The six rate laws as the companion names them, in the programs' parameter order.

#include <algorithm>
#include <array>
#include <cctype>

#include "core/analysis/analysis.hpp"

namespace kin::analysis {

namespace {

// Built on the first call and kept until the program ends, so spans and pointers into it stay
// valid. The row order is a contract: a model's position here is the number evaluate_curve
// switches on, with varso 0 and solkar 5. New rows need a matching case there.
const std::array<ModelInfo, 6>& table() {
  static const std::array<ModelInfo, 6> t{{
      {"varso", "VARSO", ModelKind::growth,
       "dX/dt = Umax S/(KS + S) X, dS/dt = -(1/YLD) dX/dt", "X0",
       {"KS", "YLD", "Umax"}, {"mg/L", "mg/mg", "1/h"}, "VARSIN.DAT", "VARSOUT.DAT"},
      {"brelkan", "BRELKAN", ModelKind::growth,
       "dX/dt = Umax S/(KC X + S) X, dS/dt = -(1/YLD) dX/dt", "X0",
       {"KC", "YLD", "Umax"}, {"mg/mg", "mg/mg", "1/h"}, "BRELIN.DAT", "BRELOUT.DAT"},
      {"querval", "QUERVAL", ModelKind::enzyme,
       "-dS/dt = VM S/(KM + S (1 + CI/KU))  (uncompetitive inhibition)", "CI",
       {"KU", "KM", "VM"}, {"mg/L", "mg/L", "mg/L/h"}, "QUERVAL.DAT", "QUERVOUT.DAT"},
      {"fadriel", "FADRIEL", ModelKind::enzyme,
       "-dS/dt = VM S/(KM (1 + CI/KC) + S)  (competitive inhibition)", "CI",
       {"KC", "KM", "VM"}, {"mg/L", "mg/L", "mg/L/h"}, "FADRIN.DAT", "FADROUT.DAT"},
      {"pivraxen", "PIVRAXEN", ModelKind::enzyme,
       "-dS/dt = VM S/(KM + S + S^2/KI)  (substrate inhibition)", "",
       {"KM", "KI", "VM"}, {"mg/L", "mg/L", "mg/L/h"}, "PIVRIN.DAT", "PIVROUT.DAT"},
      {"solkar", "SOLKAR", ModelKind::enzyme, "-dS/dt = Umax S/(KS + S)", "",
       {"KS", "Umax"}, {"mg/L", "mg/L/h"}, "SOLKIN.DAT", "SOLKOUT.DAT"},
  }};
  return t;
}

// The sizes are compared first because std::equal is given no end for b and would read past a
// shorter one. The casts matter too: std::tolower is undefined for negative char values.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::span<const ModelInfo> models() { return table(); }

// Ignores case, so "Varso" finds the first row; the pointer leads into the table itself, which
// model_index relies on.
const ModelInfo* find_model(std::string_view name) {
  for (const ModelInfo& m : table())
    if (same_name(m.name, name)) return &m;
  // Callers must expect null for an unknown name.
  return nullptr;
}

std::string_view to_string(Termination t) {
  switch (t) {
    case Termination::converged: return "converged";
    case Termination::iteration_limit: return "iteration limit";
    case Termination::failed: return "failed";
  }
  // Reached only by a value outside the enumeration.
  return "failed";
}

std::string_view to_string(Verdict v) {
  switch (v) {
    case Verdict::determined: return "determined";
    case Verdict::one_sided: return "one-sided";
    case Verdict::not_determined: return "not determined";
  }
  return "not determined";
}

}  // namespace kin::analysis
