// The six rate laws as the companion names them, in the programs' parameter order.

#include <algorithm>
#include <array>
#include <cctype>

#include "kinetics/records/text_case.hpp"
#include "kinetics/analysis/analysis.hpp"
#include "kinetics/laws/layouts.hpp"

namespace kin::analysis {

namespace {

// What the companion adds to each program's data-file layout: its name, kind, rate law
// and the units of its parameters. Names, parameters, X0/CI and the files come from the
// layout, so they are written once.
struct Law {
  const DataFileLayout& layout;
  std::string_view name;
  ModelKind kind;
  std::string_view rate_law;
  std::vector<std::string> units;
};

ModelInfo info(const Law& law) {
  const DataFileLayout& l = law.layout;
  return {law.name,
          l.program,
          law.kind,
          law.rate_law,
          l.second_value ? l.second_value : "",
          std::vector<std::string>(l.parameters.begin(), l.parameters.begin() + l.NP),
          law.units,
          l.file_name,
          l.report_name};
}

const std::array<ModelInfo, 6>& table() {
  static const std::array<ModelInfo, 6> t{{
      info({VARSO_FILE, "varso", ModelKind::growth, "dX/dt = Umax S/(KS + S) X, dS/dt = -(1/YLD) dX/dt",
            {"mg/L", "mg/mg", "1/h"}}),
      info({BRELKAN_FILE, "brelkan", ModelKind::growth, "dX/dt = Umax S/(KC X + S) X, dS/dt = -(1/YLD) dX/dt",
            {"mg/mg", "mg/mg", "1/h"}}),
      info({QUERVAL_FILE, "querval", ModelKind::enzyme,
            "-dS/dt = VM S/(KM + S (1 + CI/KU))  (uncompetitive inhibition)", {"mg/L", "mg/L", "mg/L/h"}}),
      info({FADRIEL_FILE, "fadriel", ModelKind::enzyme,
            "-dS/dt = VM S/(KM (1 + CI/KC) + S)  (competitive inhibition)", {"mg/L", "mg/L", "mg/L/h"}}),
      info({PIVRAXEN_FILE, "pivraxen", ModelKind::enzyme, "-dS/dt = VM S/(KM + S + S^2/KI)  (substrate inhibition)",
            {"mg/L", "mg/L", "mg/L/h"}}),
      info({SOLKAR_FILE, "solkar", ModelKind::enzyme, "-dS/dt = Umax S/(KS + S)", {"mg/L", "mg/L/h"}}),
  }};
  return t;
}

}  // namespace

std::span<const ModelInfo> models() { return table(); }

const ModelInfo* find_model(std::string_view name) {
  for (const ModelInfo& m : table())
    if (same_any_case(m.name, name)) return &m;
  return nullptr;
}

std::string_view to_string(Termination t) {
  switch (t) {
    case Termination::converged: return "converged";
    case Termination::iteration_limit: return "iteration limit";
    case Termination::failed: return "failed";
  }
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
