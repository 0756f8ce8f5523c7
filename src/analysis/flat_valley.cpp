#include "kinetics/analysis/flat_valley.hpp"

#include <cmath>

namespace kin::analysis {

std::optional<FlatValley> flat_valley(const Problem& problem, const ParameterSlots& L,
                                      const Eigen::VectorXd& optimum) {
  if (problem.model->id != LawId::product_inhibition || L.nfree != 3 || optimum.size() != 3) return std::nullopt;
  for (const Curve& c : problem.curves)
    if (c.s0 != problem.curves.front().s0) return std::nullopt;
  int slot[3];
  for (int j = 0; j < 3; ++j) {
    slot[j] = L.slot[j * L.ncurves];
    if (slot[j] < 0 || L.free_curve[slot[j]] >= 0) return std::nullopt;
  }
  FlatValley v{slot[0], slot[1], slot[2], problem.curves.front().s0};
  const double ks = std::exp(optimum[v.ks]), umax = std::exp(optimum[v.umax]), kp = std::exp(optimum[v.kp]);
  if (!std::isfinite(ks) || !std::isfinite(umax) || !std::isfinite(kp) || ks == kp) return std::nullopt;
  v.ke = ks * (kp + v.s0) / (kp - ks);
  v.ue = umax * kp / (kp - ks);
  if (!std::isfinite(v.ke) || !std::isfinite(v.ue)) return std::nullopt;
  return v;
}

std::vector<Eigen::VectorXd> flat_valley_points(const FlatValley& valley) {
  if (!(valley.ke > 0)) return {};
  const double s0 = valley.s0, ke = valley.ke, ue = valley.ue;
  std::vector<Eigen::VectorXd> out;
  for (double f = 1e-4; f < 2e4; f *= std::sqrt(10.0)) {
    const double p = f * ke, d = p + s0 + ke;
    Eigen::VectorXd x(3);
    x[valley.ks] = std::log(ke * p / d);
    x[valley.umax] = std::log(ue * (p + s0) / d);
    x[valley.kp] = std::log(p);
    if (x.allFinite()) out.push_back(std::move(x));
  }
  return out;
}

bool runs_off_along(const FlatValley& v, const Constraint& k) {
  if (k.q >= 0 || k.km >= 0) return false;
  const double a = k.c[v.ks], b = k.c[v.umax], c = k.c[v.kp];
  // KS^a Umax^b KP^c goes as KP^(a + c) as KP -> 0 on either branch (KS in proportion to
  // KP, Umax to a limit). Where KP > KS it goes as KP^c as KP -> infinity (KS and Umax to
  // Ke and Ue); where KP < KS as (-Ke - S0 - KP)^-(a + b) as KP comes to its end (KS and
  // Umax in proportion to the inverse of the distance, KP to a limit).
  const double far = v.ke > 0 ? c : a + b;
  auto nonzero = [](double e) { return std::fabs(e) > 1e-9; };
  return nonzero(a + c) || nonzero(far);
}

}  // namespace kin::analysis
