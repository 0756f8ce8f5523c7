#pragma once
// The combinations each law's users know by name, as candidates for the combinations the
// data determine: at the curves' inhibitor concentration CI the uncompetitive law's
// apparent VM = VM/(1 + CI/KU) and apparent KM = KM/(1 + CI/KU), the competitive law's
// apparent KM = KM (1 + CI/KC); and where the concentration constant runs off (its
// profile open above), the first-order rate constant: the rate over that constant.

#include <optional>
#include <string>
#include <vector>

#include "kinetics/analysis/least_squares.hpp"
#include "kinetics/analysis/profile.hpp"

namespace kin::analysis {

struct NamedCombination {
  std::string name, expression, unit;
  Constraint constraint;  // over the free log-parameters
};

// constant_runs_off: whether the law's concentration constant (KS, KM, or BRELKAN's KC)
// has its upper profile end open.
std::vector<NamedCombination> law_combinations(const Problem& problem, const ParameterSlots& slots,
                                               bool constant_runs_off);

// On curves of one S0 and one CI > 0, the inhibition laws' initial rate,
// VM S0/(KM + S0 (1 + CI/KU)) or VM S0/(KM (1 + CI/KC) + S0): near zero order what the curve
// shows, where neither apparent constant need be fixed. None for other laws or fits.
std::optional<NamedCombination> initial_rate(const Problem& problem, const ParameterSlots& slots);

// The position of the law's concentration constant (KS, KM, or BRELKAN's KC).
int concentration_constant(LawId law);

// The constraint of a power product, solved for the rate where the rate takes part (so
// that the rest, the constants, are free), else for its largest exponent.
Constraint product_constraint(const Eigen::VectorXd& c, const ParameterSlots& slots);

}  // namespace kin::analysis
