#include "kinetics/analysis/limits.hpp"

#include <Eigen/QR>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "kinetics/analysis/scales.hpp"

namespace kin::analysis {

namespace {

enum class Kind { substrate, inhibitor, ratio, yield, rate, specific_rate, inactivation, product };

Kind kind_of(const ModelInfo& model, std::string_view name) {
  if (name == "VM") return Kind::rate;
  if (name == "Umax") return model.kind == ModelKind::growth ? Kind::specific_rate : Kind::rate;
  if (name == "YLD") return Kind::yield;
  if (name == "KU" || (name == "KC" && model.kind == ModelKind::enzyme)) return Kind::inhibitor;
  if (name == "KC") return Kind::ratio;
  if (name == "kinact") return Kind::inactivation;
  if (name == "KP") return Kind::product;
  return Kind::substrate;  // KS, KM, KI
}

// The parameter's range as the data show it; none (lo > hi) where they show nothing. The
// substrate's scale runs to the largest S0, not to an observation above it.
std::pair<double, double> range_of(Kind kind, const DataScales& s) {
  switch (kind) {
    case Kind::substrate:
    case Kind::product: return {s.c_low, s.s0_high};
    case Kind::inhibitor: return {s.second_low, s.second_high};
    case Kind::ratio: return {s.c_low / s.second_high, s.s0_high / s.second_low};
    case Kind::yield: return {s.second_low / s.s0_high, s.second_high / s.c_low};
    case Kind::rate: return {s.c_low / s.t_high, s.s0_high / s.t_low};
    case Kind::specific_rate:
    case Kind::inactivation: return {1 / s.t_high, 1 / s.t_low};
  }
  return {INFINITY, 0};
}

// Whether slot s has a share in a direction the data hardly fix.
bool on_flat_direction(const Spread& sp, int s) {
  if (sp.singular_values.size() == 0) return false;
  const double top = sp.singular_values.maxCoeff();
  for (int k = 0; k < sp.singular_values.size(); ++k)
    if (!(sp.singular_values[k] >= LIMIT_FLATNESS * top) && sp.directions(s, k) * sp.directions(s, k) > 1e-6)
      return true;
  return false;
}

// The limit of law parameter `name` among the limits of the model's parameters.
Limit limit_of(const ModelInfo& model, std::string_view name, const std::vector<Limit>& limits) {
  for (std::size_t k = 0; k < limits.size() && k < model.parameters.size(); ++k)
    if (model.parameters[k] == name) return limits[k];
  return Limit::none;
}

}  // namespace

std::vector<Limit> run_off(const Problem& problem, const ParameterSlots& layout, const Eigen::VectorXd& theta,
                           const Spread& spread) {
  std::vector<Limit> out(layout.nfree, Limit::none);
  const DataScales scales = data_scales(problem);
  for (int s = 0; s < layout.nfree && s < theta.size(); ++s) {
    const auto [lo, hi] = range_of(kind_of(*problem.model, problem.model->parameters[layout.free_param[s]]), scales);
    if (!(lo > 0 && hi >= lo && std::isfinite(hi)) || !on_flat_direction(spread, s)) continue;
    const double v = std::exp(theta[s]);
    if (v > hi * LIMIT_FACTOR) out[s] = Limit::infinity;
    if (v < lo / LIMIT_FACTOR) out[s] = Limit::zero;
  }
  return out;
}

Eigen::VectorXd pulled_back(const Problem& problem, const ParameterSlots& layout, const Eigen::VectorXd& theta,
                            const Spread& spread, const std::vector<Limit>& limits) {
  std::vector<int> flat, off;
  if (spread.singular_values.size() == 0) return theta;
  const double top = spread.singular_values.maxCoeff();
  for (int k = 0; k < spread.singular_values.size(); ++k)
    if (!(spread.singular_values[k] >= LIMIT_FLATNESS * top)) flat.push_back(k);
  for (int s = 0; s < layout.nfree; ++s)
    if (limits[s] != Limit::none) off.push_back(s);
  if (flat.empty() || off.empty()) return theta;
  // The smallest move within the flat directions that brings each run-off estimate back.
  const DataScales scales = data_scales(problem);
  Eigen::MatrixXd A(off.size(), flat.size());
  Eigen::VectorXd b(off.size());
  for (std::size_t i = 0; i < off.size(); ++i) {
    const int s = off[i];
    const auto [lo, hi] = range_of(kind_of(*problem.model, problem.model->parameters[layout.free_param[s]]), scales);
    const double edge = limits[s] == Limit::infinity ? std::log(hi * LIMIT_FACTOR) : std::log(lo / LIMIT_FACTOR);
    b[i] = edge - theta[s];
    for (std::size_t k = 0; k < flat.size(); ++k) A(i, k) = spread.directions(s, flat[k]);
  }
  const Eigen::VectorXd a = A.completeOrthogonalDecomposition().solve(b);
  Eigen::VectorXd out = theta;
  for (std::size_t k = 0; k < flat.size(); ++k) out += a[k] * spread.directions.col(flat[k]);
  return out.allFinite() ? out : theta;
}

std::string limiting_words(const ModelInfo& model, int j, Limit limit, const std::vector<Limit>& limits) {
  const std::string& name = model.parameters[j];
  const bool up = limit == Limit::infinity;
  // The competitive law's KM and KC act only through the apparent KM, KM (1 + CI/KC): the
  // two to zero together leave it; at zero order (KM -> 0 alone) it is nothing beside S,
  // so the inhibitor cannot show at all, whatever KC does.
  if (model.id == LawId::fadriel && limit_of(model, "KM", limits) == Limit::zero && (name == "KM" || name == "KC")) {
    if (limit_of(model, "KC", limits) == Limit::zero) return "only the apparent KM, KM (1 + CI/KC), shows";
    if (name == "KC") return "a competitive inhibitor cannot show where the curve is zero order";
  }
  switch (kind_of(model, name)) {
    case Kind::substrate:
      if (name == "KI") return up ? "no substrate inhibition shows" : "substrate inhibition dominates the rate";
      if (model.kind == ModelKind::growth)
        return up ? "the growth is first order in the substrate" : "the growth is not limited by the substrate";
      return up ? "the curve is first order in the substrate" : "the curve is zero order (the enzyme is saturated)";
    case Kind::inhibitor: return up ? "no inhibition shows" : "the inhibition dominates the rate";
    case Kind::product: return up ? "no inhibition by the product shows" : "the product's inhibition dominates the rate";
    case Kind::inactivation:
      return up ? "the enzyme is lost before the first observation" : "no loss of activity shows over the curve";
    case Kind::ratio:
      return up ? "the growth is first order in the substrate" : "the growth is not limited by the substrate";
    case Kind::yield:
      return up ? "the biomass grows without a measurable use of substrate" : "the biomass hardly grows over the curve";
    case Kind::rate:
    case Kind::specific_rate:
      // A rate runs off with a constant: the constant's words say what the curve became.
      for (std::size_t k = 0; k < limits.size() && k < model.parameters.size(); ++k) {
        const Kind other = kind_of(model, model.parameters[k]);
        if (limits[k] != Limit::none && other != Kind::rate && other != Kind::specific_rate)
          return limiting_words(model, static_cast<int>(k), limits[k], limits);
      }
      return up ? "the rate is beyond what the first observation shows" : "the rate is too slow to show in the data";
  }
  return "";
}

}  // namespace kin::analysis
