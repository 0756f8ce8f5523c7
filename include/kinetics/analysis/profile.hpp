#pragma once
// Profile-likelihood intervals of a power product of the parameters: along v = c . theta
// (theta the log-parameters, c small integers), the objective minimised over every other
// direction, and the values of v where it reaches a threshold. The constraint is solved
// for the entry of c of largest magnitude, so the others stay free.

#include <Eigen/Core>
#include <vector>

#include "kinetics/analysis/minimiser.hpp"
#include "kinetics/analysis/least_squares.hpp"

namespace kin::analysis {

// The objective on the plane c . theta = v, as a function of the other log-parameters.
class Constrained {
 public:
  using Scalar = double;
  enum { NUM_RESIDUALS = Eigen::Dynamic, NUM_PARAMETERS = Eigen::Dynamic };

  Constrained(const LeastSquares& base, const Eigen::VectorXd& c);
  int NumResiduals() const { return base_.NumResiduals(); }
  int NumParameters() const { return base_.NumParameters() - 1; }
  void set_level(double v) { v_ = v; }
  // The full log-parameters of a point phi of the plane, and back.
  void expand(const double* phi, double* theta) const;
  Eigen::VectorXd reduce(const Eigen::VectorXd& theta) const;
  bool operator()(const double* phi, double* residuals, double* jacobian) const;

 private:
  const LeastSquares& base_;
  Eigen::VectorXd c_;
  int pivot_ = 0;
  double v_ = 0;
  mutable Eigen::VectorXd theta_;
  mutable Eigen::MatrixXd J_;
};

// One end of a profile interval: its value of v, or none when the objective stays under
// the threshold out to the limit.
struct ProfileEnds {
  std::vector<std::optional<double>> lower, upper;  // per threshold
};

// What the profiles of one analysis share.
struct ProfileSettings {
  double rss = 0;                   // at the optimum
  std::vector<double> thresholds;   // each above rss
  double reach = 9.21;              // how far v is followed each way (ln of open_factor)
  // Where some parameter lies on a plateau (the objective does not feel it at the
  // optimum), the log-parameters tried where a warm start fails.
  bool plateau = false;
  std::vector<Eigen::VectorXd> other_starts;
};

// What is known of one direction's profile before it is followed: the quadratic model at
// the optimum, g(v) - rss = (v - v_hat)^2 / curvature, and the tangent of the profile's
// path, d theta / d v (empty when unknown).
struct ProfileAim {
  double first_step = 0.1;  // a first step in v, where the curvature is unknown
  double curvature = 0;
  Eigen::VectorXd path;
};

ProfileEnds profile(const LeastSquares& f, const Eigen::VectorXd& theta_hat, const Eigen::VectorXd& c,
                    const ProfileSettings& settings, const ProfileAim& aim);

}  // namespace kin::analysis
