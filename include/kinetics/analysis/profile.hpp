#pragma once
// Profile-likelihood intervals of a function of the parameters: along v = g(theta)
// (theta the log-parameters), the objective minimised over every other direction, and
// the values of v where it reaches a threshold. g is a power product c . theta, or one
// with the log of an inhibition factor added (an apparent constant such as
// VM/(1 + CI/KU)); the constraint is solved for one entry (the pivot), the others stay free.
//
// Each trial value is solved from the path's previous point; a crossing of a threshold
// counts only when restarts that do not depend on where the optimum lies (points spread
// over the range the data allow) find nothing under it, and an end is open only when the
// profile stays under the threshold out to the law's limit of v.

#include <Eigen/Core>
#include <cmath>
#include <optional>
#include <vector>

#include "kinetics/analysis/least_squares.hpp"
#include "kinetics/analysis/minimiser.hpp"
#include "kinetics/analysis/ranges.hpp"

namespace kin::analysis {

// v = c . theta + sign ln(1 + ci e^-theta_q); q < 0 for a plain power product.
struct Constraint {
  Eigen::VectorXd c;
  int q = -1;
  double ci = 0, sign = 0;
  int pivot = -1;  // the entry solved for; c[pivot] != 0 and pivot != q
  // An initial rate's term, ln S0 - ln(KM F + S0) (on_km, the competitive law) or
  // ln S0 - ln(KM + S0 F) with F = 1 + CI/e^theta[q], where km >= 0 (pivot != km).
  int km = -1;
  double s0 = 0;
  bool on_km = false;

  double value(const Eigen::VectorXd& theta) const;
  Eigen::VectorXd gradient(const Eigen::VectorXd& theta) const;
};

// The initial rate's term of k at theta and its derivative in theta[j] (0 where k has none).
double saturation_value(const Constraint& k, const double* theta);
double saturation_slope(const Constraint& k, const double* theta, int j);

// The power product c . theta, solved for its entry of largest magnitude.
Constraint power_product(const Eigen::VectorXd& c);

// ln(1 + ci e^-theta) and its derivative in theta, without overflow for any theta.
double log_factor(double ci, double theta);
double log_factor_slope(double ci, double theta);

// The objective on the surface g(theta) = v, as a function of the other log-parameters.
class Constrained {
 public:
  using Scalar = double;
  enum { NUM_RESIDUALS = Eigen::Dynamic, NUM_PARAMETERS = Eigen::Dynamic };

  Constrained() = default;
  Constrained(const LeastSquares& base, const Constraint& k) { bind(base, k); }
  // The objective of base on k's surface, in the storage of whatever this was bound to
  // before (allocated again only where the sizes differ).
  void bind(const LeastSquares& base, const Constraint& k);
  int NumResiduals() const { return base_->NumResiduals(); }
  int NumParameters() const { return base_->NumParameters() - 1; }
  void set_level(double v) { v_ = v; }
  int pivot() const { return k_.pivot; }
  // The full log-parameters of a point phi of the surface, and back.
  void expand(const double* phi, double* theta) const;
  Eigen::VectorXd reduce(const Eigen::VectorXd& theta) const;
  void reduce(const Eigen::VectorXd& theta, Eigen::VectorXd& phi) const;
  bool operator()(const double* phi, double* residuals, double* jacobian) const;
  // dG/dv at phi, the others held, where phi is the last point evaluated with its
  // Jacobian (NaN elsewhere): at the surface's optimum, the slope of the profile.
  double slope(const Eigen::VectorXd& phi) const;

 private:
  const LeastSquares* base_ = nullptr;
  Constraint k_;
  bool coupled_ = false;  // g has more than one term
  double v_ = 0;
  mutable Eigen::VectorXd theta_, slope_theta_, at_;
  mutable Eigen::MatrixXd J_;
  mutable double slope_ = NAN;
  mutable bool sloped_ = false;  // slope_ is that at slope_theta_
};

// The ends of a profile interval per threshold; an open end has no value.
struct ProfileEnds {
  std::vector<std::optional<double>> lower, upper;
};

// What the profiles of one analysis share.
struct ProfileSettings {
  double rss = 0;                   // at the optimum
  std::vector<double> thresholds;   // each above rss
  // Full log-parameter points spread over the range the data allow: each is put on the
  // surface, its free rates fitted to the data there, and the best few are refined.
  std::vector<Eigen::VectorXd> restarts;
  // The problem's stand-in with its long curves binned (coarse.hpp), on which the restarts
  // are screened (put on the surface, rates fitted, ranked) and refined, the problem solved
  // only from where a refinement ends away from the present point; each solve of the walk
  // starts from the stand-in's optimum at its level. None: all on the problem itself.
  const LeastSquares* screening = nullptr;
  // Per free slot, the range the data allow (empty: none known). Beyond it the objective
  // hardly sees a parameter, and a point of the path that lies there is also restarted
  // with it brought back to the range's edge.
  std::vector<Range> ranges;
  // Where there is no stand-in: a part of the problem whose objective is never above the
  // problem's (thinned.hpp). A restart it puts above the best ones evaluated whole is not
  // evaluated whole; the ranking is the same. None: every restart evaluated whole.
  const LeastSquares* bound = nullptr;
};

// What is known of one direction's profile before it is followed: the quadratic model at
// the optimum, g(v) - rss = (v - v_hat)^2 / curvature, the tangent of the profile's path,
// d theta / d v (empty when unknown), and the law's limits of v judged from the data's
// scales: an end is open when the profile stays under its threshold out to them.
struct ProfileAim {
  double first_step = 0.1;  // a first step in v, where the curvature is unknown
  double curvature = 0;
  Eigen::VectorXd path;
  double lower = -INFINITY, upper = INFINITY;
};

ProfileEnds profile(const LeastSquares& f, const Eigen::VectorXd& theta_hat, const Constraint& k,
                    const ProfileSettings& settings, const ProfileAim& aim);

}  // namespace kin::analysis
