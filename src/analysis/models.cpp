// The table of rate laws: one entry a law, as the companion names it, in the programs'
// parameter order.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

#include "kinetics/records/text_case.hpp"
#include "kinetics/analysis/analysis.hpp"
#include "kinetics/analysis/curve_eval.hpp"
#include "kinetics/analysis/saturation_variants.hpp"
#include "kinetics/analysis/starts.hpp"
#include "kinetics/laws/layouts.hpp"

namespace kin::analysis {

namespace {

using Units = std::vector<std::string>;

// A law a program fits: names, parameters, X0/CI and the files come from its layout, so
// they are written once.
ModelInfo program_law(LawId id, const DataFileLayout& l, std::string_view name, ModelKind kind,
                      std::string_view rate_law, Units units, CurveEvaluator evaluate, StartRule starts,
                      std::optional<Nesting> nests = std::nullopt) {
  // Filled by position, so the order here must follow ModelInfo's members. The layout's parameter
  // list is cut to its first NP entries, and a null second_value becomes an empty string.
  return {id,
          name,
          l.program,
          kind,
          rate_law,
          l.second_value ? l.second_value : "",
          std::vector<std::string>(l.parameters.begin(), l.parameters.begin() + l.NP),
          std::move(units),
          l.file_name,
          l.report_name,
          &l,
          evaluate,
          starts,
          nests};
}

// The table of laws, one entry a law in the order of LawId.
std::vector<ModelInfo> make_table() {
  using enum LawId;
  const ModelKind growth = ModelKind::growth, enzyme = ModelKind::enzyme;
  std::vector<ModelInfo> t;
  t.push_back(program_law(varso, VARSO_FILE, "varso", growth, "dX/dt = Umax S/(KS + S) X, dS/dt = -(1/YLD) dX/dt",
                          {"mg/L", "mg/mg", "1/h"}, evaluate_law<Varso>, varso_starts));
  t.push_back(program_law(brelkan, BRELKAN_FILE, "brelkan", growth,
                          "dX/dt = Umax S/(KC X + S) X, dS/dt = -(1/YLD) dX/dt", {"mg/mg", "mg/mg", "1/h"},
                          evaluate_law<Brelkan>, brelkan_starts));
  // With CI = 0 the factor is 1 and the law is VM S/(KM + S), the solkar form under other names; a
  // growing KU leads to the same limit.
  t.push_back(program_law(querval, QUERVAL_FILE, "querval", enzyme,
                          "-dS/dt = VM S/(KM + S (1 + CI/KU))  (uncompetitive inhibition)", {"mg/L", "mg/L", "mg/L/h"},
                          evaluate_law<Querval>, querval_starts, Nesting{solkar, "KU -> infinity, or CI = 0"}));
  t.push_back(program_law(fadriel, FADRIEL_FILE, "fadriel", enzyme,
                          "-dS/dt = VM S/(KM (1 + CI/KC) + S)  (competitive inhibition)", {"mg/L", "mg/L", "mg/L/h"},
                          evaluate_law<Fadriel>, fadriel_starts, Nesting{solkar, "KC -> infinity, or CI = 0"}));
  // The rate peaks at S = sqrt(KM KI) and falls beyond it: with KM 4 and KI 100 it is 0.71 VM at S
  // = 20 but 0.49 VM at S = 100.
  t.push_back(program_law(pivraxen, PIVRAXEN_FILE, "pivraxen", enzyme,
                          "-dS/dt = VM S/(KM + S + S^2/KI)  (substrate inhibition)", {"mg/L", "mg/L", "mg/L/h"},
                          evaluate_law<Pivraxen>, pivraxen_starts, Nesting{solkar, "KI -> infinity"}));
  // program_law takes no argument for this flag, so it is set on the entry just added and must
  // stay directly after that push_back.
  t.back().several_valleys = true;
  t.push_back(program_law(solkar, SOLKAR_FILE, "solkar", enzyme, "-dS/dt = Umax S/(KS + S)", {"mg/L", "mg/L/h"},
                          evaluate_law<Solkar>, solkar_starts));
  // No data file layout stands behind this law, so its program and file names are empty and its
  // layout pointer is null. At kinact = 0 the exponential is 1 and the solkar law is left.
  t.push_back({inactivation, "inactivation", "", enzyme,
               "-dS/dt = Umax e^(-kinact t) S/(KS + S)  (enzyme inactivation during the assay)", "",
               {"KS", "Umax", "kinact"}, {"mg/L", "mg/L/h", "1/h"}, "", "", nullptr, evaluate_law<Inactivation>,
               inactivation_starts, Nesting{solkar, "kinact = 0", true}});
  t.back().several_valleys = true;
  // S0 - S, the substrate used so far, stands for the product. With KS 2, KP 10, S0 12 and S 2 the
  // apparent KS is 2 (1 + 10/10) = 4.
  t.push_back({product_inhibition, "product-inhibition", "", enzyme,
               "-dS/dt = Umax S/(KS (1 + (S0 - S)/KP) + S)  (competitive inhibition by the product)", "",
               {"KS", "Umax", "KP"}, {"mg/L", "mg/L/h", "mg/L"}, "", "", nullptr, evaluate_law<ProductInhibition>,
               product_inhibition_starts, Nesting{solkar, "KP -> infinity", true}});
  // law() indexes the table with the enumerator's number, so an entry out of place would hand back
  // another law; the program stops at the table's first use instead.
  for (std::size_t k = 0; k < t.size(); ++k)
    if (static_cast<std::size_t>(t[k].id) != k) std::abort();  // the table is in the order of LawId
  return t;
}

// Built once on first use, also when threads arrive together, and not changed afterwards, so
// pointers and spans into it stay valid.
const std::vector<ModelInfo>& table() {
  static const std::vector<ModelInfo> t = make_table();
  return t;
}

}  // namespace

std::span<const ModelInfo> models() { return table(); }

const ModelInfo& law(LawId id) { return table()[static_cast<std::size_t>(id)]; }

// Letter case is ignored, and an unknown name gives null, which the caller must test for.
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

// Limit::none gives an empty string, so text built from the result shows nothing where no limit
// was reached.
std::string_view to_string(Limit l) {
  switch (l) {
    case Limit::none: return "";
    case Limit::infinity: return "infinity";
    case Limit::zero: return "zero";
  }
  return "";
}

}  // namespace kin::analysis
