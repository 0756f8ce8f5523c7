/*
 * Decides which fitted parameters have a standard error or interval that would mislead.
 * misleading_se returns one text per free parameter, left empty where nothing speaks against the
 * SE; it rests on flat_shares, taken at the estimate and, if some estimates ran off, again at a
 * pulled-back point. asymmetric judges a single interval on its own.
 */
#include "kinetics/analysis/se_checks.hpp"

#include <cmath>

#include "kinetics/analysis/limits.hpp"

namespace kin::analysis {

namespace {

// Per slot: the share of its linearised variance that ill-conditioned directions carry,
// over the directions the rank test keeps (the others have no SE at all).
std::vector<double> flat_shares(const Spread& sp) {
  const int p = static_cast<int>(sp.directions.rows());
  std::vector<double> share(p, 0.0);
  if (sp.singular_values.size() == 0) return share;
  const double top = sp.singular_values.maxCoeff();
  for (int i = 0; i < p; ++i) {
    double all = 0, flat = 0;
    for (int k = 0; k < sp.singular_values.size(); ++k) {
      const double sv = sp.singular_values[k];
      // With top at 0 this skips every direction, so the division below never meets a zero sv.
      if (!(sv > RANK_TOLERANCE * top)) continue;
      // The factor s2 is left out because it cancels in the share. Components 0.6 and 0.8 with
      // singular values 10 and 0.1 give 0.0036 and 64, so the weak direction carries nearly all of
      // the variance.
      const double v = sp.directions(i, k) * sp.directions(i, k) / (sv * sv);
      all += v;
      if (sv < SE_CONDITION * top) flat += v;
    }
    share[i] = all > 0 ? flat / all : 0;
  }
  return share;
}

}  // namespace

std::vector<std::string> misleading_se(const LeastSquares& f, const Problem& problem, const ParameterSlots& layout,
                                       const Eigen::VectorXd& theta, const Spread& spread,
                                       const std::vector<Limit>& limits, double s2) {
  const int p = layout.nfree;
  std::vector<std::string> why(p);
  std::vector<double> share = flat_shares(spread);
  std::vector<std::string> off;
  for (int s = 0; s < p; ++s)
    if (limits[s] != Limit::none) off.push_back(layout.names[s]);
  if (!off.empty()) {
    const Eigen::VectorXd back = pulled_back(problem, layout, theta, spread, limits);
    Eigen::VectorXd e(f.NumResiduals());
    Eigen::MatrixXd J(f.NumResiduals(), p);
    if (f(back.data(), e.data(), J.data())) {
      const std::vector<double> there = flat_shares(kin::analysis::spread(J, s2));
      // The larger share wins, so the second look can add a reason but not remove one. If the
      // evaluation fails, the shares at the estimate stand.
      for (int s = 0; s < p; ++s) share[s] = std::max(share[s], there[s]);
    }
  }
  for (int s = 0; s < p; ++s) {
    if (limits[s] != Limit::none) {
      why[s] = "the estimate ran off to a limit of the law";
    } else if (share[s] > SE_FLAT_SHARE) {
      why[s] = off.empty() ? "the data hardly fix a direction this parameter has a large share in, so the SE would "
                             "depend on where along that valley the optimum stopped"
                           : "it shares a valley with the estimates that ran off, so the SE would depend on where "
                             "along that valley the optimum stopped";
    }
  }
  return why;
}

bool asymmetric(double value, const Interval& iv) {
  // An interval open on either side counts as asymmetric.
  if (!iv.lower || !iv.upper) return true;
  const double below = value - *iv.lower, above = *iv.upper - value;
  if (!(below > 0) || !(above > 0)) return true;
  // For a value of 10 in the interval 8 to 16, below is 2 and above is 6, so the result is true
  // when SE_ASYMMETRY is under 3.
  return below > SE_ASYMMETRY * above || above > SE_ASYMMETRY * below;
}

}  // namespace kin::analysis
