#include "kinetics/analysis/profile.hpp"

#include "kinetics/analysis/curve_eval.hpp"
#include "kinetics/analysis/lowest.hpp"

#include <Eigen/QR>
#include <algorithm>
#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <optional>

namespace kin::analysis {

double log_factor(double ci, double theta) {
  if (!(ci > 0)) return 0;
  const double x = std::log(ci) - theta;  // ln(CI/K)
  return x > 36 ? x + std::exp(-x) : std::log1p(std::exp(x));
}

double log_factor_slope(double ci, double theta) {
  if (!(ci > 0)) return 0;
  const double x = std::log(ci) - theta;
  // d/dtheta ln(1 + e^x) = -e^x/(1 + e^x), the logistic function of x.
  return x > 0 ? -1 / (1 + std::exp(-x)) : -std::exp(x) / (1 + std::exp(x));
}

namespace {

// The logs of the three terms whose sum is KM F + S0 or KM + S0 F, and their largest.
double saturation_terms(const Constraint& k, const double* theta, double a[3]) {
  const double ls = std::log(k.s0), lq = std::log(k.ci) - theta[k.q];  // ln(CI/K)
  a[0] = theta[k.km];
  a[1] = ls;
  a[2] = (k.on_km ? theta[k.km] : ls) + lq;
  return std::max({a[0], a[1], a[2]});
}

}  // namespace

double saturation_value(const Constraint& k, const double* theta) {
  if (k.km < 0) return 0;
  double a[3];
  const double m = saturation_terms(k, theta, a);  // the sum in logs without overflow
  return std::log(k.s0) - (m + std::log(std::exp(a[0] - m) + std::exp(a[1] - m) + std::exp(a[2] - m)));
}

double saturation_slope(const Constraint& k, const double* theta, int j) {
  if (k.km < 0 || (j != k.km && j != k.q)) return 0;
  double a[3];
  const double m = saturation_terms(k, theta, a);
  const double w0 = std::exp(a[0] - m), w1 = std::exp(a[1] - m), w2 = std::exp(a[2] - m), sum = w0 + w1 + w2;
  // Each term's share of the sum times its exponent's slope in theta[j].
  const double d = j == k.km ? w0 + (k.on_km ? w2 : 0) : -w2;
  return -d / sum;
}

double Constraint::value(const Eigen::VectorXd& theta) const {
  double v = c.dot(theta);
  if (q >= 0) v += sign * log_factor(ci, theta[q]);
  return v + saturation_value(*this, theta.data());
}

Eigen::VectorXd Constraint::gradient(const Eigen::VectorXd& theta) const {
  Eigen::VectorXd g = c;
  if (q >= 0) g[q] += sign * log_factor_slope(ci, theta[q]);
  if (km >= 0) {
    g[km] += saturation_slope(*this, theta.data(), km);
    g[q] += saturation_slope(*this, theta.data(), q);
  }
  return g;
}

Constraint power_product(const Eigen::VectorXd& c) {
  Constraint k;
  k.c = c;
  c.cwiseAbs().maxCoeff(&k.pivot);
  return k;
}

void Constrained::bind(const LeastSquares& base, const Constraint& k) {
  base_ = &base;
  k_ = k;
  if (k_.pivot < 0) k_.c.cwiseAbs().maxCoeff(&k_.pivot);
  coupled_ = (k_.c.array() != 0).count() + (k_.q >= 0 && k_.c[k_.q] == 0) + (k_.km >= 0 && k_.c[k_.km] == 0) > 1;
  v_ = 0;
  theta_.resize(k.c.size());
  J_.resize(base.NumResiduals(), k.c.size());
  slope_ = NAN;
  sloped_ = false;
}

void Constrained::expand(const double* phi, double* theta) const {
  double rest = 0;
  const int p = static_cast<int>(k_.c.size());
  for (int j = 0, i = 0; j < p; ++j) {
    if (j == k_.pivot) continue;
    theta[j] = phi[i++];
    rest += k_.c[j] * theta[j];
  }
  if (k_.q >= 0) rest += k_.sign * log_factor(k_.ci, theta[k_.q]);
  rest += saturation_value(k_, theta);
  theta[k_.pivot] = (v_ - rest) / k_.c[k_.pivot];
}

Eigen::VectorXd Constrained::reduce(const Eigen::VectorXd& theta) const {
  Eigen::VectorXd phi;
  reduce(theta, phi);
  return phi;
}

void Constrained::reduce(const Eigen::VectorXd& theta, Eigen::VectorXd& phi) const {
  phi.resize(k_.c.size() - 1);
  for (int j = 0, i = 0; j < k_.c.size(); ++j)
    if (j != k_.pivot) phi[i++] = theta[j];
}

bool Constrained::operator()(const double* phi, double* residuals, double* jacobian) const {
  expand(phi, theta_.data());
  // Beyond the limit a parameter is evaluated at the limit. Where g has more than one term,
  // one of its parameters held there is off the surface g = v, and such a point is none of
  // the profile's (on a flat valley it would give the same objective for every v).
  if (coupled_)
    for (int j = 0; j < theta_.size(); ++j)
      if ((k_.c[j] != 0 || j == k_.q || j == k_.km) && !(std::fabs(theta_[j]) <= THETA_LIMIT)) return false;
  if (!jacobian) return (*base_)(theta_.data(), residuals, nullptr);
  if (!(*base_)(theta_.data(), residuals, J_.data())) return false;
  const int n = NumResiduals();
  // d theta_pivot / dv = 1 / c_pivot.
  slope_ = 2 * Eigen::Map<const Eigen::VectorXd>(residuals, n).dot(J_.col(k_.pivot)) / k_.c[k_.pivot];
  slope_theta_ = theta_;
  sloped_ = true;
  // d theta_pivot / d phi_j = -(dg/dtheta_j) / c_pivot (the constraint's gradient entry by
  // entry: no vector a call).
  for (int j = 0, i = 0; j < k_.c.size(); ++j) {
    if (j == k_.pivot) continue;
    double gj = k_.c[j];
    if (j == k_.q) gj += k_.sign * log_factor_slope(k_.ci, theta_[k_.q]);
    gj += saturation_slope(k_, theta_.data(), j);
    const double a = gj / k_.c[k_.pivot];
    for (int r = 0; r < n; ++r) jacobian[static_cast<std::size_t>(i) * n + r] = J_(r, j) - a * J_(r, k_.pivot);
    ++i;
  }
  return true;
}

double Constrained::slope(const Eigen::VectorXd& phi) const {
  if (!sloped_) return NAN;
  at_.resize(k_.c.size());
  expand(phi.data(), at_.data());
  for (int j = 0; j < at_.size(); ++j)
    if (at_[j] != slope_theta_[j]) return NAN;
  return slope_;
}

namespace {

// The plane's optimum needs fewer digits than the optimum itself: it only places the
// crossing of a threshold, and a solve starts warm next to the last one.
inline constexpr MinimiserOptions PLANE_SOLVE{.max_iterations = 100, .step_tolerance = 1e-7, .decrease_tolerance = 1e-10};
// A solve warm-started next to its optimum takes the Gauss-Newton step at once.
inline constexpr MinimiserOptions WARM_PLANE_SOLVE{.max_iterations = 100,
                                                   .step_tolerance = 1e-7,
                                                   .decrease_tolerance = 1e-10,
                                                   .initial_damping = NEAR_OPTIMUM_DAMPING};

// Restarts refined after screening, and the iterations each is given.
inline constexpr std::size_t REFINED_RESTARTS = 2;
inline constexpr int RESTART_ITERATIONS = 60;
// The relative rounding allowed a bound on a restart's objective (see ProfileSettings).
inline constexpr double BOUND_ROUNDING = 1e-9;
// A restart's solve is looked at after every step; within this distance (log-parameters)
// of the present solve's point it has reached the same minimum.
inline constexpr double SAME_POINT = 1e-2;
// Brackets re-solved where a restart finds the objective under the threshold at a point
// the warm solves had put above it.
inline constexpr int REBRACKETS = 8;
// The fall of the objective per unit of a log-parameter held at THETA_LIMIT (a share of the
// objective) beyond which the solve would have gone on past the limit. Where a parameter
// ran off to its law's limit the slope there is of the order of e^-THETA_LIMIT.
inline constexpr double LIMIT_SLOPE = 1e-6;

struct Step {
  double v, g;
  Eigen::VectorXd phi;
  double slope = NAN;  // dg/dv there, where known
  // Not solved: the tangent's guess at the optimum (g is the optimum's, not this point's).
  // It guides the walk's first starts, never a crossing's.
  bool guessed = false;
};

// A profile's working storage: the solvers', the surfaces' and the restarts'. Kept on each
// thread from one profile to the next (a batch profiles thousands of curves of one law),
// it is allocated again only where the problem's sizes change.
struct PlaneStorage {
  Constraint k;
  Constrained con, screen_con, bound_con;
  Minimiser<Constrained> lm{PLANE_SOLVE}, warm_lm{WARM_PLANE_SOLVE};
  Minimiser<Constrained> stand_in_lm{WARM_PLANE_SOLVE}, stand_in_restart_lm{PLANE_SOLVE};
  Eigen::VectorXd phi, start, residuals, theta, surface, present, best_phi, trial, stand_in_phi, theta_hat;
  Eigen::MatrixXd jacobian;
  std::vector<Eigen::VectorXd> keys, found;
  std::vector<double> low;
  std::vector<char> held, matched;
  std::vector<std::size_t> order;
};

thread_local std::vector<std::unique_ptr<PlaneStorage>> kept_storage;

// One PlaneStorage taken from the thread's for as long as this lives (a new one where
// every kept one is in use), then given back.
class KeptStorage {
 public:
  KeptStorage() {
    if (kept_storage.empty()) {
      p_ = std::make_unique<PlaneStorage>();
    } else {
      p_ = std::move(kept_storage.back());
      kept_storage.pop_back();
    }
  }
  KeptStorage(const KeptStorage&) = delete;
  KeptStorage& operator=(const KeptStorage&) = delete;
  ~KeptStorage() { kept_storage.push_back(std::move(p_)); }
  PlaneStorage* operator->() const { return p_.get(); }

 private:
  std::unique_ptr<PlaneStorage> p_;
};

// The profile along g(theta) = v: each value solved from a start near the path, and where
// that ends above a threshold, from the restarts too.
class PlaneSolver {
 public:
  PlaneSolver(const LeastSquares& f, const Eigen::VectorXd& theta_hat, const Constraint& k, const ProfileSettings& s)
      : f_(f), s_(s), v_hat_(k.value(theta_hat)) {
    k_ = k;
    con_.bind(f, k_);
    con_.reduce(theta_hat, phi_);
    start_ = phi_;
    theta_.resize(theta_hat.size());
    kept_->theta_hat = theta_hat;
    if (s.screening) {
      kept_->screen_con.bind(*s.screening, k_);
      screen_con_ = &kept_->screen_con;
    } else if (s.bound) {
      kept_->bound_con.bind(*s.bound, k_);
      bound_con_ = &kept_->bound_con;
    }
    held_.assign(theta_hat.size(), 0);
    for (int j = 0; j < k.c.size(); ++j) held_[j] = k.c[j] != 0 || j == k.q || j == k.km;
    // The slots whose rate match_rates fits: a restart's value there does not matter.
    const ParameterSlots& L = f.slots();
    const bool fits = rate_fits(L.model->id);
    matched_.assign(theta_hat.size(), 0);
    for (int j = 0; j < L.nfree; ++j)
      matched_[j] = fits && L.free_param[j] == rate_parameter(L.model->id) && !held_[j];
    // The restarts screened in the order of the entries that place them on the surface, so
    // that each evaluation's root searches start from a neighbour's roots.
    order_.resize(s.restarts.size());
    std::iota(order_.begin(), order_.end(), 0);
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
      for (int j = 0; j < static_cast<int>(held_.size()); ++j) {
        if (held_[j] || matched_[j] || s.restarts[a][j] == s.restarts[b][j]) continue;
        return s.restarts[a][j] < s.restarts[b][j];
      }
      return false;
    });
  }

  double at(double v, const Eigen::VectorXd& from) {
    con_.set_level(v);
    phi_ = from;
    slope_ = NAN;
    if (phi_.size() == 0) return plain(con_, phi_);
    if (screen_con_) to_stand_in_optimum(v);
    const double g = warm_lm_.run(con_, phi_).final_cost;
    slope_ = con_.slope(phi_);
    return std::isfinite(g) ? g : INFINITY;
  }

  // The best of the present solve (objective g at phi()) and the restarts at v; stops as
  // soon as one ends at or under T. First from `known`, the plane's optimum at the nearest
  // point solved inside the threshold (a warm start extrapolated along a path that bends
  // sharply lands in another valley), then from the restarts: the best few after
  // screening. A restart that comes within SAME_POINT of the present solve's point has
  // found the same minimum, and confirms it. phi() is left at the best.
  double confirm(double v, double g, double T, const Eigen::VectorXd& known) {
    if (phi_.size() == 0) return g;
    con_.set_level(v);
    if (screen_con_) screen_con_->set_level(v);
    // In storage kept from one confirmation to the next: no vector allocated a restart.
    present_ = phi_;
    best_phi_ = phi_;
    const Eigen::VectorXd& present = present_;
    Eigen::VectorXd& best_phi = best_phi_;
    double best = g;
    auto near_present = [&](const Eigen::VectorXd& phi) { return (phi - present).cwiseAbs().maxCoeff() < SAME_POINT; };
    // Refines a start; true where it comes to the present solve's point (or, from a start
    // pulled in from beyond the ranges, goes back out to the present's plateau).
    auto refine = [&](const Eigen::VectorXd& from, bool pulled = false) {
      if (near_present(from)) return true;
      Eigen::VectorXd& phi = trial_;
      phi = from;
      auto comes_to_present = [&](const Constrained& on, Minimiser<Constrained>& lm) {
        lm.start(on, phi);
        for (int done = 0; done < RESTART_ITERATIONS && lm.summary().stop == StopReason::running; ++done) {
          lm.step(on, phi);
          if (near_present(phi) || (pulled && on_plateau_of(phi, present))) return true;
        }
        return false;
      };
      // On a long curve first on the stand-in, whose valleys are the problem's: the problem
      // is solved only from where the stand-in's solve ends away from the present point,
      // warm where it ended at a minimum.
      bool settled = false;
      if (screen_con_) {
        if (comes_to_present(*screen_con_, stand_in_restart_lm_)) return true;
        settled = !can_go_on(stand_in_restart_lm_.summary().stop);
      }
      Minimiser<Constrained>& lm = settled ? warm_lm_ : lm_;
      if (comes_to_present(con_, lm)) return true;
      if (lm.summary().final_cost < best) {
        best = lm.summary().final_cost;
        best_phi = phi;
      }
      return false;
    };
    if (known.size() == present.size() && !near_present(known)) refine(known);
    // A parameter that ran off lies on a plateau of the objective, where no solve moves it
    // even as a valley opens beside the limit (the law's other branch, leaving the optimum
    // with the path): from the range's edge the valley's slope shows.
    for (const Eigen::VectorXd* from : {&present, &known})
      if (best > T && from->size() == present.size() && pulled_in(*from, surface_)) refine(surface_, true);
    for (int j = 0; j < k_.c.size() && best > T; ++j)
      if (moved_from_optimum(j, v, surface_)) refine(surface_);
    if (best > T) {
      const std::size_t nfound = screen(v);
      if (nfound == 1) refine(found_[0]);
      if (nfound > 1) {
        // Ranked lazily: where the lowest comes to the present solve's point, the others'
        // objectives are not needed.
        const Constrained& on = screen_con_ ? *screen_con_ : con_;
        LowestFirst lowest(bounds(nfound, v), [&](std::size_t i) { return plain(on, found_[i]); });
        double last = NAN;
        for (std::size_t refined = 0; refined < REFINED_RESTARTS && best > T;) {
          const auto next = lowest.next();
          if (!next) break;
          if (next->first == last) continue;  // the same point from another start
          last = next->first;
          ++refined;
          if (refine(found_[next->second])) break;  // the present solve is the restart's minimum too
        }
      }
    }
    if (best_phi != present) slope_ = con_.slope(best_phi);
    phi_ = best_phi;
    return best;
  }

  // A point solved before at v taken up again as the present solve, with its objective:
  // the point a confirmation starts from, without solving it a second time.
  double resume(double v, const Step& s) {
    con_.set_level(v);
    phi_ = s.phi;
    slope_ = s.slope;
    return s.g;
  }

  // Whether the plane's point phi at v holds a free log-parameter at THETA_LIMIT where the
  // objective, the other free ones following, still falls outward: the solve would have
  // gone on past the limit (the law is evaluated at the limit itself beyond it), so that
  // its value bounds the profile there from above only, and the rise it shows may be the
  // limit's. The others follow by their Gauss-Newton step: along a valley that reaches the
  // limit with them, the slope left is rounding.
  bool held_at_limit(double v, const Eigen::VectorXd& phi) {
    const int np = static_cast<int>(phi.size());
    if (np == 0) return false;
    con_.set_level(v);
    con_.expand(phi.data(), theta_.data());
    // phi's entry i is theta's entry i, or i + 1 past the pivot.
    auto at_limit = [&](int i) { return !(std::fabs(theta_[i < con_.pivot() ? i : i + 1]) < THETA_LIMIT); };
    int held = 0;
    for (int i = 0; i < np; ++i) held += at_limit(i);
    if (held == 0) return false;
    // Evaluated on a copy of the objective: its root searches start from the solves' last
    // roots as the solves' own would, and those stay as they were (and the solves' rounding
    // with them).
    const LeastSquares probe(f_);
    Constrained on(probe, k_);
    on.set_level(v);
    const int n = on.NumResiduals();
    residuals_.resize(n);
    jacobian_.resize(n, np);
    if (!on(phi.data(), residuals_.data(), jacobian_.data()) || !jacobian_.allFinite()) return false;
    const double g = residuals_.squaredNorm();
    Eigen::MatrixXd others(n, np - held);
    for (int i = 0, k = 0; i < np; ++i)
      if (!at_limit(i)) others.col(k++) = jacobian_.col(i);
    // The residuals after the others' Gauss-Newton step: the part of e they cannot take up.
    const Eigen::VectorXd left =
        held == np ? residuals_ : Eigen::VectorXd(residuals_ - others * others.colPivHouseholderQr().solve(residuals_));
    for (int i = 0; i < np; ++i) {
      if (!at_limit(i)) continue;
      const double slope = 2 * left.dot(jacobian_.col(i));
      const double outward = theta_[i < con_.pivot() ? i : i + 1] > 0 ? 1 : -1;
      if (-outward * slope > LIMIT_SLOPE * g) return true;
    }
    return false;
  }

  const Eigen::VectorXd& phi() const { return phi_; }
  // dg/dv at phi(), where known.
  double slope() const { return slope_; }
  const Eigen::VectorXd& start() const { return start_; }
  Eigen::VectorXd reduce(const Eigen::VectorXd& theta) const { return con_.reduce(theta); }

 private:
  // phi_ moved to the stand-in's optimum at v, solved from phi_: next to the problem's own
  // (coarse.hpp), so that the problem's solve from there takes one evaluation or two where
  // from phi_ it takes more. Left where the stand-in's solve gives no finite value.
  void to_stand_in_optimum(double v) {
    screen_con_->set_level(v);
    stand_in_phi_ = phi_;
    const double g = stand_in_lm_.run(*screen_con_, stand_in_phi_).final_cost;
    if (std::isfinite(g) && stand_in_phi_.allFinite()) phi_ = stand_in_phi_;
  }

  // The restarts put on the surface at the present level (into found_), their free rates
  // fitted, each distinct point once; returns how many. They are ranked on the stand-in
  // where there is one (screen_con_), on the problem itself else.
  std::size_t screen(double v) {
    Constrained& on = screen_con_ ? *screen_con_ : con_;
    on.set_level(v);
    const LeastSquares& rates = s_.screening ? *s_.screening : f_;
    std::size_t nkeys = 0, nfound = 0;
    for (const std::size_t r : order_) {
      const Eigen::VectorXd& theta = s_.restarts[r];
      con_.reduce(theta, surface_);
      con_.expand(surface_.data(), theta_.data());
      // Starts that differ only in what the surface and the fitted rates fix are one.
      if (nkeys == keys_.size()) keys_.emplace_back();
      Eigen::VectorXd& key = keys_[nkeys];
      key = theta_;
      for (int j = 0; j < key.size(); ++j)
        if (matched_[j]) key[j] = 0;
      const double near = 1e-12 * (1 + key.cwiseAbs().maxCoeff());
      const bool seen = std::any_of(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(nkeys),
                                    [&](const Eigen::VectorXd& k) { return (k - key).cwiseAbs().maxCoeff() <= near; });
      if (seen) continue;
      ++nkeys;
      rates.match_rates(theta_.data(), held_);
      if (nfound == found_.size()) found_.emplace_back();
      con_.reduce(theta_, found_[nfound++]);
    }
    return nfound;
  }

  // phi with every entry beyond the range the data allow brought back to its edge (the
  // pivot follows from the surface); false where none lies beyond.
  bool pulled_in(const Eigen::VectorXd& phi, Eigen::VectorXd& out) {
    if (s_.ranges.size() != static_cast<std::size_t>(theta_.size())) return false;
    con_.expand(phi.data(), theta_.data());
    bool moved = false;
    for (int j = 0; j < theta_.size(); ++j) {
      const double x = std::clamp(theta_[j], s_.ranges[j].lower, s_.ranges[j].upper);
      moved = moved || (x != theta_[j] && j != con_.pivot());
      theta_[j] = x;
    }
    if (moved) con_.reduce(theta_, out);
    return moved;
  }

  // Lower bounds of the first nfound restarts' objectives at v (-infinity where there is no
  // bound), in storage kept from one screening to the next. A bound is taken a little lower
  // than computed, for the rounding of its root searches.
  const std::vector<double>& bounds(std::size_t nfound, double v) {
    low_.assign(nfound, -INFINITY);
    if (bound_con_) {
      bound_con_->set_level(v);
      for (std::size_t i = 0; i < nfound; ++i) {
        const double b = plain(*bound_con_, found_[i]);
        if (std::isfinite(b)) low_[i] = b * (1 - BOUND_ROUNDING);
      }
    }
    return low_;
  }

  // Whether phi is the point p but for entries where p lies beyond the range the data
  // allow, where phi has gone back beyond it on the same side too (not merely stayed at the
  // edge it was pulled in to): the objective hardly sees them, and the minimum is p's.
  bool on_plateau_of(const Eigen::VectorXd& phi, const Eigen::VectorXd& p) const {
    for (int j = 0, i = 0; j < static_cast<int>(s_.ranges.size()); ++j) {
      if (j == con_.pivot()) continue;
      const Range& r = s_.ranges[j];
      const bool same = p[i] > r.upper ? phi[i] > r.upper : p[i] < r.lower ? phi[i] < r.lower
                                                                         : std::fabs(phi[i] - p[i]) < SAME_POINT;
      if (!same) return false;
      ++i;
    }
    return true;
  }

  // The optimum moved onto the surface at v by g's entry j alone, where j is not the pivot
  // and enters g as a power: a parameter the data do not fix runs off along its own axis,
  // and where it enters g, that valley leaves the optimum by j alone, which the path (the
  // pivot solved from the others) need not follow.
  bool moved_from_optimum(int j, double v, Eigen::VectorXd& out) {
    if (j == con_.pivot() || k_.c[j] == 0 || j == k_.q || j == k_.km) return false;
    theta_ = theta_hat_;
    theta_[j] += (v - v_hat_) / k_.c[j];
    if (!(std::fabs(theta_[j]) <= THETA_LIMIT)) return false;
    con_.reduce(theta_, out);
    return true;
  }

  double plain(const Constrained& on, const Eigen::VectorXd& phi) {
    residuals_.resize(on.NumResiduals());
    if (!on(phi.data(), residuals_.data(), nullptr)) return INFINITY;
    const double g = residuals_.squaredNorm();
    return std::isfinite(g) ? g : INFINITY;
  }

  KeptStorage kept_;
  const LeastSquares& f_;
  Constraint& k_ = kept_->k;
  const ProfileSettings& s_;
  Constrained& con_ = kept_->con;
  Constrained* screen_con_ = nullptr;  // on the stand-in, where there is one
  Constrained* bound_con_ = nullptr;   // else on the part that bounds the objective
  Minimiser<Constrained>& lm_ = kept_->lm;  // restarts' solves, and warm-started ones
  Minimiser<Constrained>& warm_lm_ = kept_->warm_lm;
  Minimiser<Constrained>& stand_in_lm_ = kept_->stand_in_lm;  // on the stand-in: warm-started ones, and restarts'
  Minimiser<Constrained>& stand_in_restart_lm_ = kept_->stand_in_restart_lm;
  Eigen::VectorXd &phi_ = kept_->phi, &start_ = kept_->start, &residuals_ = kept_->residuals, &theta_ = kept_->theta;
  Eigen::VectorXd &surface_ = kept_->surface, &present_ = kept_->present, &best_phi_ = kept_->best_phi;
  Eigen::VectorXd &trial_ = kept_->trial, &stand_in_phi_ = kept_->stand_in_phi;
  Eigen::MatrixXd& jacobian_ = kept_->jacobian;
  std::vector<Eigen::VectorXd>& keys_ = kept_->keys;  // a screening's distinct restarts, kept for the next
  std::vector<Eigen::VectorXd>& found_ = kept_->found;
  std::vector<double>& low_ = kept_->low;  // and their bounds
  const Eigen::VectorXd& theta_hat_ = kept_->theta_hat;
  const double v_hat_;
  std::vector<char>& held_ = kept_->held;
  std::vector<char>& matched_ = kept_->matched;
  std::vector<std::size_t>& order_ = kept_->order;
  double slope_ = NAN;
};

// Digits asked of an end: 4 significant digits of exp(v), the midpoint of a bracket of
// relative width 1E-4.
inline constexpr double V_TOLERANCE = 1e-4;

// The surface's optimum at v warm-started on the line through two solved points: the
// profile's path is smooth, so the guess is off by the square of the distance.
Eigen::VectorXd between(const Step& a, const Step& b, double v) {
  if (a.v == b.v) return b.phi;
  return a.phi + (b.phi - a.phi) * ((v - a.v) / (b.v - a.v));
}

// The same through three solved points (Lagrange's quadratic), off by the cube of the
// distance: the start of a solve inside a bracket, where points on both sides are known.
Eigen::VectorXd through(const Step& a, const Step& b, const Step& c, double v) {
  if (a.v == b.v || b.v == c.v || a.v == c.v) return between(b, c, v);
  const double la = (v - b.v) * (v - c.v) / ((a.v - b.v) * (a.v - c.v));
  const double lb = (v - a.v) * (v - c.v) / ((b.v - a.v) * (b.v - c.v));
  const double lc = (v - a.v) * (v - b.v) / ((c.v - a.v) * (c.v - b.v));
  return la * a.phi + lb * b.phi + lc * c.phi;
}

// The same on the parabola through the optimum o along the path's tangent there (d phi/d v)
// and through one solved point p: off by the cube of the distance from o where the tangent,
// or the line through o and p, is off by its square.
Eigen::VectorXd along_parabola(const Step& o, const Eigen::VectorXd& tangent, const Step& p, double v) {
  const double dp = p.v - o.v, d = v - o.v;
  if (dp == 0) return o.phi + tangent * d;
  return o.phi + tangent * d + (p.phi - o.phi - tangent * dp) * (d * d / (dp * dp));
}

// The start at v from the points solved so far: through the three nearest to v.
Eigen::VectorXd nearest_start(const std::vector<Step>& solved, double v) {
  if (solved.size() < 3) return between(solved.front(), solved.back(), v);
  std::size_t i[3] = {0, 1, 2};
  auto far = [&](std::size_t a, std::size_t b) { return std::fabs(solved[a].v - v) > std::fabs(solved[b].v - v); };
  std::sort(i, i + 3, [&](std::size_t a, std::size_t b) { return far(b, a); });
  for (std::size_t k = 3; k < solved.size(); ++k) {
    if (!far(i[2], k)) continue;
    i[2] = k;
    std::sort(i, i + 3, [&](std::size_t a, std::size_t b) { return far(b, a); });
  }
  return through(solved[i[0]], solved[i[1]], solved[i[2]], v);
}

// The point solved under T nearest to v (in where none is nearer): the start a
// confirmation tries first. Where the path bends, the bracket's inner end may lie far back
// along it, its optimum in another part of the valley.
const Step& nearest_inside(const std::vector<Step>& solved, double v, double T, const Step& in) {
  const Step* best = &in;
  for (const Step& s : solved)
    if (!s.guessed && s.g <= T && std::fabs(s.v - v) < std::fabs(best->v - v)) best = &s;
  return *best;
}

// The crossing of T between in (g <= T, certain: a solve's value is never under the
// surface's minimum) and out (g > T from a warm solve). The bracket is narrowed on warm
// solves; its outer end is then confirmed by the restarts, and where they find it under T
// after all, the search goes on beyond it (every solve above T confirmed from then on).
// No end when out itself is under T after all: out is updated, and the walk goes on.
// Where the search fails, the end is the confirmed outer point: an interval too wide,
// never too narrow. No end either where a solve that straddles the crossing holds a
// parameter at THETA_LIMIT on a slope (PlaneSolver::held_at_limit): beyond, the profile is
// known only to lie under what the solves reach at the limit, and that side is open.
struct Crossing {
  std::optional<double> end;
  Step out;
  bool at_limit = false;  // the side open from here on
};

// Half the width of the bracket first put round the estimated crossing: well inside the
// digits asked of an end, well outside the estimate's error.
inline constexpr double STRADDLE = 2e-5;
// The walk brackets a crossing round Newton's estimate from a point under the threshold
// when the estimate is this close (a share of the point's distance from the optimum), at
// most NEWTON_STEPS times a threshold.
inline constexpr double NEWTON_REACH = 0.5;
inline constexpr int NEWTON_STEPS = 3;
// Searches of a bracket, each of at most 60 solves, before its outer point is taken.
inline constexpr int SEARCH_PASSES = 3;

// Where tau = sqrt(g - rss), nearly linear in v, reaches sqrt(T - rss) between in (g <= T)
// and out (g > T): the cubic in tau through both ends' values and slopes, else Newton's
// step from the end that has a slope, else the secant; always strictly inside.
double crossing_estimate(const Step& in, const Step& out, double rss, double T) {
  const double ta = std::sqrt(std::max(in.g - rss, 0.0)), tb = std::sqrt(std::max(out.g - rss, 0.0));
  const double tt = std::sqrt(T - rss), span = tb - ta;
  const double secant = in.v + (out.v - in.v) * (tt - ta) / span;
  // dv/dtau = 2 tau / g', usable where it points from in to out.
  auto dv_dtau = [&](const Step& x, double tau) {
    const double d = 2 * tau / x.slope;
    return tau > 0 && std::isfinite(d) && d * (out.v - in.v) > 0 ? d : NAN;
  };
  const double ma = dv_dtau(in, ta), mb = dv_dtau(out, tb);
  double v = secant;
  if (std::isfinite(ma) && std::isfinite(mb)) {
    const double x = (tt - ta) / span, x2 = x * x, x3 = x2 * x;
    v = (2 * x3 - 3 * x2 + 1) * in.v + (x3 - 2 * x2 + x) * ma * span + (3 * x2 - 2 * x3) * out.v + (x3 - x2) * mb * span;
  } else if (std::isfinite(mb)) {
    v = out.v + (tt - tb) * mb;
  } else if (std::isfinite(ma)) {
    v = in.v + (tt - ta) * ma;
  }
  const bool inside = (v - in.v) * (out.v - v) > 0;
  return inside && std::isfinite(v) ? v : secant;
}

// Newton's step on tau = sqrt(g - rss) from a solved point under T towards T's crossing;
// NaN where the point has no slope or lies at the optimum's level.
double newton_crossing(const Step& p, double rss, double T) {
  const double tau = std::sqrt(p.g - rss), dtau = p.slope / (2 * tau);
  const double v = p.v + (std::sqrt(T - rss) - tau) / dtau;
  return p.g > rss && p.g <= T && std::isfinite(v) ? v : NAN;
}

// The estimated crossing of T beyond p and how far it may be off.
struct Aim {
  double v = NAN;
  double error = INFINITY;
};

// The parabola's error as a share of how far Newton's step lands from it (measured on the
// benchmark's curves: a tenth or less in nine cases of ten).
inline constexpr double QUADRATIC_ERROR = 0.2;

// From p (solved under T, with a slope) towards T's crossing: on the parabola in tau
// through p's value and slope and the value at q, a point solved farther back on the same
// side (the optimum, tau = 0, at the least). Where there is none, Newton's step (the
// tangent at p), with no bound on its error.
Aim extrapolated_crossing(const Step& p, const Step& q, double rss, double T) {
  const double newton = newton_crossing(p, rss, T);
  if (!std::isfinite(newton)) return {};
  const double tau = std::sqrt(p.g - rss), s = p.slope / (2 * tau), x = q.v - p.v;
  const double c = (std::sqrt(std::max(q.g - rss, 0.0)) - tau - s * x) / (x * x);
  const double rise = std::sqrt(T - rss) - tau, disc = s * s + 4 * c * rise;
  // The root of c h^2 + s h = rise nearest 0, on Newton's side of p.
  const double h = 2 * rise / (s + std::copysign(std::sqrt(std::max(disc, 0.0)), s));
  const double v = p.v + h;
  if (!(disc >= 0) || !std::isfinite(v) || (v - p.v) * (newton - p.v) <= 0) return {newton, INFINITY};
  return {v, QUADRATIC_ERROR * std::fabs(v - newton)};
}

// The farthest-back point of the walk a parabola through p is fitted to: the nearest one
// at least this share of p's distance from the optimum away from p (nearer, the solves'
// rounding would swamp its curvature).
inline constexpr double CURVATURE_BASE = 0.05;

Crossing crossing(PlaneSolver& w, Step in, Step out, const Step* before, double T, double rss) {
  std::vector<Step> solved;
  if (before) solved.push_back(*before);
  solved.push_back(in);
  solved.push_back(out);
  bool careful = false, out_confirmed = false;
  // A value within 1E-8 of the threshold is the crossing, to far better than the digits
  // asked: the solver stops at an exact zero; such a solve is the crossing once confirmed.
  const double near_T = T * (1 - 1e-8);
  auto g = [&](double v) {
    double value = w.at(v, nearest_start(solved, v));
    if ((careful || !std::isfinite(value)) && value > T)
      value = w.confirm(v, value, T, nearest_inside(solved, v, T, in).phi);
    solved.push_back({v, value, w.phi(), w.slope()});
    const double d = value - T;
    return std::fabs(d) <= 1e-8 * T ? 0.0 : d;
  };
  auto confirmed = [&](Step& o) {
    // A solve that ended at a finite value is its level's present point already; one that
    // did not is tried once more from where it stopped.
    const double g = std::isfinite(o.g) ? w.resume(o.v, o) : w.at(o.v, o.phi);
    o.g = w.confirm(o.v, g, near_T, nearest_inside(solved, o.v, T, in).phi);
    o.phi = w.phi();
    o.slope = w.slope();
    return o.g > near_T;
  };
  // out's confirmation, from the point under T nearest to it, and how far that lay: a
  // restart from far back along a bending path can miss the valley, so it is redone once
  // a point much nearer is known.
  double out_from = INFINITY;
  auto confirm_out = [&] {
    out_from = std::fabs(nearest_inside(solved, out.v, T, in).v - out.v);
    out_confirmed = true;
    return confirmed(out);
  };
  // The end at v between the confirmed outer point and the bracket's inner end (at
  // inner_v, where solved), unless either solve is held at the limit on a slope.
  auto ended = [&](double v, const Step& outer, double inner_v) -> Crossing {
    const auto inner =
        std::find_if(solved.rbegin(), solved.rend(), [&](const Step& x) { return x.v == inner_v && x.g <= T; });
    const Step& i = inner == solved.rend() ? in : *inner;
    if (w.held_at_limit(outer.v, outer.phi) || w.held_at_limit(i.v, i.phi)) return {std::nullopt, out, true};
    return {v, out};
  };
  // Where the search cannot go on, the outer point is the end only once the restarts put
  // it above T: a solve that failed or gave no finite value is no crossing.
  auto settled = [&]() -> Crossing {
    if (!out_confirmed && !confirm_out()) return {std::nullopt, out};
    return ended(out.v, out, in.v);
  };
  if (!std::isfinite(out.g)) {
    if (Crossing x = settled(); !x.end) return x;
    solved.back() = out;
  }
  auto tol = [](double a, double b) { return std::fabs(a - b) < V_TOLERANCE; };
  const bool rising = in.v < out.v;
  const double dir = rising ? 1 : -1;
  auto inside = [&](double v, const Step& lo, const Step& hi) { return (v - lo.v) * (hi.v - v) > 0; };
  for (int round = 0; round < REBRACKETS; ++round) {
    const double ga = in.g - T, gb = out.g - T;
    if (!(ga <= 0) || !(gb > 0)) return settled();
    // First a narrow bracket round the estimated crossing: the profile is smooth, and two
    // solves there usually settle the end where the general search takes four or more.
    Step hi = out;
    double estimate = NAN;
    if (round == 0 && !in.guessed && std::isfinite(out.g) && !tol(in.v, out.v)) {
      const double e = crossing_estimate(in, out, rss, T);
      for (const double v : {e - dir * STRADDLE, e + dir * STRADDLE}) {
        if (!inside(v, in, hi)) continue;
        const double d = g(v);
        if (d == 0) {
          in = hi = solved.back();
          break;
        }
        (d < 0 ? in : hi) = solved.back();
        if (d > 0) break;
      }
    }
    // A bracket already narrower than the digits asked needs no search.
    if (tol(in.v, hi.v)) estimate = in.v == hi.v ? in.v : crossing_estimate(in, hi, rss, T);
    double a = 0, b = 0;
    if (std::isfinite(estimate)) {
      a = std::min(in.v, hi.v);
      b = std::max(in.v, hi.v);
    } else {
      // A search that runs out of iterations (from a bracket as wide as the walk's doubling
      // out to the law's limit) goes on from the bracket it left; one that still leaves it
      // wider than the digits asked places no end inside it.
      double lo = rising ? in.v : hi.v, up = rising ? hi.v : in.v;
      double flo = (rising ? in.g : hi.g) - T, fup = (rising ? hi.g : in.g) - T;
      for (int pass = 0;; ++pass) {
        std::uintmax_t iterations = 60;
        try {
          std::tie(a, b) = boost::math::tools::toms748_solve(g, lo, up, flo, fup, tol, iterations);
        } catch (const std::exception&) {
          return settled();
        }
        if (tol(a, b)) break;
        const auto at_a = std::find_if(solved.rbegin(), solved.rend(), [&](const Step& x) { return x.v == a; });
        const auto at_b = std::find_if(solved.rbegin(), solved.rend(), [&](const Step& x) { return x.v == b; });
        if (pass + 1 == SEARCH_PASSES || at_a == solved.rend() || at_b == solved.rend()) return settled();
        lo = a;
        up = b;
        flo = at_a->g - T;
        fup = at_b->g - T;
      }
    }
    const double outer = rising ? b : a, inner = rising ? a : b;
    const double mid = std::isfinite(estimate) ? estimate : 0.5 * (a + b);
    if (!std::isfinite(mid)) return settled();
    if (outer == out.v) {
      // Confirmed already, unless a point under T much nearer to it is known now.
      const double from = std::fabs(nearest_inside(solved, out.v, T, in).v - out.v);
      if (out_confirmed && from >= 0.5 * out_from) return ended(mid, out, inner);
      if (confirm_out()) return ended(mid, out, inner);
      return {std::nullopt, out};
    }
    auto at_outer = std::find_if(solved.rbegin(), solved.rend(), [&](const Step& s) { return s.v == outer; });
    if (at_outer == solved.rend()) return ended(mid, out, inner);
    Step o = *at_outer;
    if (confirmed(o)) return ended(mid, o, inner);
    // Under T after all: the crossing lies beyond it. The walk's point too is confirmed
    // before the search goes on towards it.
    solved.push_back(o);
    in = o;
    careful = true;
    if (!out_confirmed && !confirm_out()) return {std::nullopt, out};
  }
  return settled();
}

// Distances from the optimum at which to solve: just inside and just outside each
// threshold's crossing as the quadratic model of the objective puts it, nearest first.
std::vector<double> planned_distances(const ProfileSettings& s, const ProfileAim& aim) {
  std::vector<double> plan;
  if (!(aim.curvature > 0)) return {aim.first_step};
  std::vector<double> T = s.thresholds;
  std::sort(T.begin(), T.end());
  for (double t : T) {
    const double d = std::sqrt((t - s.rss) * aim.curvature);
    plan.push_back(0.92 * d);
    plan.push_back(1.08 * d);
  }
  return plan;
}

// The walk's point a parabola in tau through steps[i] is fitted to (see CURVATURE_BASE):
// one solved on the same side, else the optimum.
const Step& curvature_base(const std::vector<Step>& steps, std::size_t i, double v_hat) {
  const double reach = CURVATURE_BASE * std::fabs(steps[i].v - v_hat);
  const Step* base = nullptr;
  for (const Step& q : steps) {
    if (q.guessed || !std::isfinite(q.g) || (q.v - v_hat) * (steps[i].v - q.v) < 0) continue;
    const double d = std::fabs(q.v - steps[i].v);
    if (d >= reach && (!base || d < std::fabs(base->v - steps[i].v))) base = &q;
  }
  return base ? *base : steps[i];
}

}  // namespace

ProfileEnds profile(const LeastSquares& f, const Eigen::VectorXd& theta_hat, const Constraint& k,
                    const ProfileSettings& s, const ProfileAim& aim) {
  ProfileEnds ends;
  const std::size_t nt = s.thresholds.size();
  ends.lower.assign(nt, std::nullopt);
  ends.upper.assign(nt, std::nullopt);
  // The thresholds in increasing order: the walk meets them in turn.
  std::vector<std::size_t> order(nt);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](auto a, auto b) { return s.thresholds[a] < s.thresholds[b]; });
  PlaneSolver w(f, theta_hat, k, s);
  const double v_hat = k.value(theta_hat);
  const std::vector<double> plan = planned_distances(s, aim);
  for (int side : {-1, 1}) {
    // Beyond the law's limit already: the profile is at its minimum there.
    const double room = side < 0 ? v_hat - aim.lower : aim.upper - v_hat;
    if (!(room > 0)) continue;
    auto& out = side < 0 ? ends.lower : ends.upper;
    // The first step is warm-started along the path's tangent at the optimum.
    Eigen::VectorXd along = aim.path.size() == theta_hat.size() ? Eigen::VectorXd(theta_hat + aim.path) : theta_hat;
    const double v_along = k.value(along);
    std::vector<Step> steps{{v_hat, s.rss, w.start()}};
    const bool tangent = v_along != v_hat && std::isfinite(v_along);
    if (tangent) steps.insert(steps.begin(), Step{v_along, s.rss, w.reduce(along), NAN, true});
    const Eigen::VectorXd dphi = tangent ? Eigen::VectorXd((steps[0].phi - steps[1].phi) / (v_along - v_hat)) : Eigen::VectorXd();
    std::size_t next = 0, met = 0;
    double last = 0;
    // Distances to solve before the plan's next: a bracket round Newton's estimate of the
    // next crossing, a few times a threshold at most.
    std::vector<double> pending;
    int newton_steps = 0;
    bool at_limit = false;  // a crossing held at THETA_LIMIT: this side open from there
    while (met < nt && !at_limit) {
      double dv = 0;
      if (!pending.empty()) {
        dv = pending.front();
        pending.erase(pending.begin());
      } else {
        dv = next < plan.size() ? plan[next++] : 2 * std::max(last, 1e-3);
      }
      if (dv <= last) continue;
      dv = std::min(dv, room);
      const double v = v_hat + side * dv;
      // Along the tangent's parabola through the first point solved on this side; beyond,
      // on the quadratic through the last three points while v is no farther beyond them
      // than they span, else on the line through the last two.
      const std::size_t ns = steps.size();
      const bool near = ns >= 3 && std::fabs(v - steps[ns - 1].v) <= std::fabs(steps[ns - 1].v - steps[ns - 3].v);
      const bool parabola = tangent && ns == 3 && std::isfinite(steps[2].g);
      const Eigen::VectorXd from = parabola ? along_parabola(steps[1], dphi, steps[2], v)
                                   : near ? through(steps[ns - 3], steps[ns - 2], steps[ns - 1], v)
                                          : between(steps[ns >= 2 ? ns - 2 : 0], steps.back(), v);
      const double g = w.at(v, from);
      steps.push_back({v, g, w.phi(), w.slope()});
      const std::size_t i = steps.size() - 1;
      // A crossing counts only when the restarts confirm it; where they find the walk's
      // point under the threshold after all, the walk goes on from there.
      while (met < nt && steps[i].g > s.thresholds[order[met]]) {
        const Step* before = i >= 2 && !steps[i - 2].guessed ? &steps[i - 2] : nullptr;
        Crossing x = crossing(w, steps[i - 1], steps[i], before, s.thresholds[order[met]], s.rss);
        steps[i] = x.out;
        pending.clear();
        at_limit = x.at_limit;
        if (!x.end) break;
        out[order[met]] = x.end;
        ++met;
        newton_steps = 0;
      }
      // Close enough under the next threshold for an extrapolation to place its crossing:
      // the plan's points for it are passed, and solves at the estimate follow.
      if (met < nt && !at_limit && pending.empty() && plan.size() == 2 * nt && newton_steps < NEWTON_STEPS) {
        const Aim a = extrapolated_crossing(steps[i], curvature_base(steps, i, v_hat), s.rss, s.thresholds[order[met]]);
        const double e = side * (a.v - v_hat);
        if (e > dv && e - dv <= NEWTON_REACH * dv) {
          ++newton_steps;
          // Bracketed at once where the estimate is good to well inside the bracket, else
          // first solved there, and the next estimate made from that point.
          if (a.error <= STRADDLE) {
            if (e - STRADDLE > dv) pending.push_back(e - STRADDLE);
            pending.push_back(e + STRADDLE);
          } else {
            pending.push_back(e);
          }
          next = std::max(next, 2 * met + 2);
        }
      }
      last = dv;
      if (dv >= room) break;  // at the law's limit: the rest are open
    }
  }
  return ends;
}

}  // namespace kin::analysis
