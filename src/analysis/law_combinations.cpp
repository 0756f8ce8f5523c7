/*
 * Combines a fit's parameters into quantities a curve may still fix when the separate constants
 * are not fixed, and states them as constraints on the log-parameters for profiling. Powers become
 * exponents by slot, an inhibition factor goes in through q, ci and sign, and a saturating rate
 * through km, s0 and on_km. The lookups return -1 or 0 where curves disagree, and those values
 * decide what is offered.
 */
#include "kinetics/analysis/law_combinations.hpp"

#include "kinetics/analysis/combinations.hpp"
#include "kinetics/analysis/curve_eval.hpp"

namespace kin::analysis {

namespace {

// The one free slot of model parameter j shared by every curve, or -1.
int shared_slot(const ParameterSlots& L, int j) {
  const int s = L.slot[j * L.ncurves];
  for (int k = 1; k < L.ncurves; ++k)
    if (L.slot[j * L.ncurves + k] != s) return -1;
  // A held parameter has -1 for every curve, so it passes the loop and also returns -1; callers
  // need only test for a negative slot.
  return s;
}

// The inhibitor concentration every curve shares, or 0.
double common_ci(const Problem& pb) {
  const double ci = pb.curves.front().second;
  for (const Curve& c : pb.curves)
    if (c.second != ci) return 0;
  return ci;
}

// The S0 every curve shares, or 0.
double common_s0(const Problem& pb) {
  const double s0 = pb.curves.front().s0;
  for (const Curve& c : pb.curves)
    if (c.s0 != s0) return 0;
  return s0;
}

}  // namespace

int concentration_constant(LawId law) { return law == LawId::querval || law == LawId::fadriel ? 1 : 0; }

Constraint product_constraint(const Eigen::VectorXd& c, const ParameterSlots& L) {
  Constraint k = power_product(c);
  const int rate = rate_parameter(L.model->id);
  // The pivot is the entry Constrained solves from the others, dividing by its exponent, so that
  // exponent must not be zero. With -1 for a constant and 1 for the rate both are equally large,
  // and this loop settles on the rate.
  for (int s = 0; s < L.nfree; ++s)
    if (L.free_param[s] == rate && c[s] != 0) k.pivot = s;
  return k;
}

std::vector<NamedCombination> law_combinations(const Problem& pb, const ParameterSlots& L, bool constant_runs_off) {
  std::vector<NamedCombination> out;
  const ModelInfo& m = *pb.model;
  const std::vector<std::string>& P = m.parameters;
  std::vector<std::string> units;
  for (int s = 0; s < L.nfree; ++s) units.push_back(m.units[L.free_param[s]]);
  const int rate = L.np - 1;
  // The law's concentration constant: KM of the inhibition laws (second), otherwise the first.
  const LawId id = m.id;
  const bool inhibition = id == LawId::querval || id == LawId::fadriel;
  const int constant = concentration_constant(id);
  const int r = shared_slot(L, rate), k = shared_slot(L, constant);
  const int q = inhibition ? shared_slot(L, 0) : -1;
  const double ci = inhibition ? common_ci(pb) : 0;
  auto unit_vector = [&](int s, double e, Eigen::VectorXd& c) {
    if (s >= 0) c[s] = e;
  };
  if (inhibition && ci > 0 && q >= 0) {
    const std::string factor = "(1 + CI/" + P[0] + ")";
    // Uncompetitive: VM and KM over the factor; competitive: KM times it.
    if (id == LawId::querval && r >= 0) {
      NamedCombination n{"apparent " + P[rate], P[rate] + "/" + factor, m.units[rate], {}};
      n.constraint.c = Eigen::VectorXd::Zero(L.nfree);
      unit_vector(r, 1, n.constraint.c);
      n.constraint.q = q;
      n.constraint.ci = ci;
      // The value is ln VM - ln(1 + CI/KU): with VM 10 and CI equal to KU the factor is 2 and the
      // apparent VM is 5.
      n.constraint.sign = -1;
      n.constraint.pivot = r;
      out.push_back(n);
    }
    if (k >= 0) {
      // VM S/(KM + S F) divided through by F is (VM/F) S/(KM/F + S), so both constants shrink; in
      // the competitive law F already stands on KM alone.
      const bool over = id == LawId::querval;
      NamedCombination n{"apparent " + P[constant], P[constant] + (over ? "/" : " ") + factor, m.units[constant], {}};
      n.constraint.c = Eigen::VectorXd::Zero(L.nfree);
      unit_vector(k, 1, n.constraint.c);
      n.constraint.q = q;
      n.constraint.ci = ci;
      n.constraint.sign = over ? -1 : 1;
      n.constraint.pivot = k;
      out.push_back(n);
    }
  }
  // Where the constant lies far above S, the rate tends to (VM/KM) S and only the ratio shows,
  // hence the exponents 1 and -1: VM 10 and KM 100 give 0.1.
  if (constant_runs_off && r >= 0 && k >= 0) {
    Eigen::VectorXd c = Eigen::VectorXd::Zero(L.nfree);
    c[r] = 1;
    c[k] = -1;
    NamedCombination n{"first-order rate constant", P[rate] + "/" + P[constant], product_unit(c, units),
                       product_constraint(c, L)};
    // The competitive law's at the inhibitor concentration: VM/(KM (1 + CI/KC)).
    if (id == LawId::fadriel && ci > 0 && q >= 0) {
      n.expression = P[rate] + "/(" + P[constant] + " (1 + CI/" + P[0] + "))";
      n.constraint.q = q;
      n.constraint.ci = ci;
      n.constraint.sign = -1;
    }
    out.push_back(n);
  }
  return out;
}

// Gives a result only for the two inhibition laws, with the rate, KM and the inhibition constant
// free and shared and one positive CI and S0 across the curves.
std::optional<NamedCombination> initial_rate(const Problem& pb, const ParameterSlots& L) {
  const ModelInfo& m = *pb.model;
  const std::vector<std::string>& P = m.parameters;
  const LawId id = m.id;
  const bool inhibition = id == LawId::querval || id == LawId::fadriel;
  const int rate = L.np - 1, constant = concentration_constant(id);
  const int r = shared_slot(L, rate), k = shared_slot(L, constant);
  const int q = inhibition ? shared_slot(L, 0) : -1;
  const double ci = inhibition ? common_ci(pb) : 0;
  const double s0 = common_s0(pb);
  if (inhibition && ci > 0 && q >= 0 && r >= 0 && k >= 0 && s0 > 0) {
    // Near zero order the rate at S0 is what the curve shows, apparent constants or not.
    const bool competitive = id == LawId::fadriel;
    const std::string factor = "(1 + CI/" + P[0] + ")";
    NamedCombination n{"initial rate",
                       P[rate] + " S0/(" + P[constant] + (competitive ? " " + factor + " + S0)" : " + S0 " + factor + ")"),
                       m.units[rate],
                       {}};
    n.constraint.c = Eigen::VectorXd::Zero(L.nfree);
    n.constraint.c[r] = 1;
    n.constraint.q = q;
    n.constraint.ci = ci;
    n.constraint.pivot = r;
    // A slot here switches on saturation_value, which adds ln S0 minus the log of the denominator
    // to ln VM. With VM 10, KM 4, S0 8 and a factor of 2, the competitive rate is 80/(8 + 8) = 5
    // and the uncompetitive one 80/(4 + 16) = 4.
    n.constraint.km = k;
    n.constraint.s0 = s0;
    n.constraint.on_km = competitive;
    return n;
  }
  return std::nullopt;
}

}  // namespace kin::analysis
