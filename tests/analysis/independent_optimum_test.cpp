// The analysis's optimum checked against an independent minimisation of the same
// objective on seeded noisy curves of every model.
//
// Nothing here shares code with the analysis's solver: S(t) comes from a bracketing
// solve (TOMS 748, long double) of the integrated rate equation as written out below, in
// y = ln(S/S0); the minimiser is Ceres' general Problem with central-difference
// derivatives, in log-parameters, started from the truth, from points around it and from
// the analysis's own optimum, keeping the best.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <boost/math/tools/toms748_solve.hpp>
#include <ceres/ceres.h>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/generated.hpp"

namespace ka = kin::analysis;
using ka::testing::generated;
using ka::testing::times;

namespace {

using Real = long double;

// The integrated rate equation of each model as F(S) = 0, F decreasing in S with
// F(S0) = -rate t, written in y = ln(S/S0) <= 0 (ln(S0/S) = -y, S0 - S = -S0 expm1(y)).
Real zero_function(const std::string& model, const double* p, Real s0, Real second, Real t, Real y) {
  const Real L = -y;                        // ln(S0/S)
  const Real used = -s0 * std::expm1(y);    // S0 - S
  if (model == "solkar") return p[0] * L + used - p[1] * t;
  if (model == "pivraxen") {
    // (S0^2 - S^2)/(2 KI) = used (S0 + S)/(2 KI)
    const Real S = s0 * std::exp(y);
    return p[0] * L + used + used * (s0 + S) / (2 * Real(p[1])) - p[2] * t;
  }
  if (model == "querval") return p[1] * L + (1 + second / p[0]) * used - p[2] * t;
  if (model == "fadriel") return p[1] * (1 + second / p[0]) * L + used - p[2] * t;
  if (model == "inactivation") {
    // The activity left e^(-kinact t): Umax's time is (1 - e^(-kinact t))/kinact.
    const Real tau = -std::expm1(-Real(p[2]) * t) / p[2];
    return p[0] * L + used - p[1] * tau;
  }
  // The product P = S0 - S inhibiting competitively: K' ln(S0/S) + a (S0 - S) = Umax t,
  // K' = KS (1 + S0/KP), a = 1 - KS/KP (decreasing in y for a < 0 too, as S <= S0).
  if (model == "product-inhibition")
    return Real(p[0]) * (1 + s0 / p[2]) * L + (1 - Real(p[0]) / p[2]) * used - p[1] * t;
  // Growth: biomass X = X0 + YLD (S0 - S), ln(X/X0) = log1p(YLD (S0 - S)/X0).
  const Real lx = std::log1p(p[1] * used / second);
  if (model == "brelkan") return lx + Real(p[0]) * p[1] * L - p[2] * t;
  // varso: Umax t = (1 + Q) ln(X/X0) + Q ln(S0/S), Q = KS YLD/(X0 + YLD S0).
  const Real Q = Real(p[0]) * p[1] / (second + Real(p[1]) * s0);
  return (1 + Q) * lx + Q * L - p[2] * t;
}

// The model concentration at time t: the root of F in (0, S0], 0 when the substrate is
// used up before t (no sign change above S0 e^-11000).
double concentration(const std::string& model, const double* p, double s0, double second, double t) {
  auto f = [&](Real y) { return zero_function(model, p, s0, second, t, y); };
  const Real hi = 0, lo = -11000;
  const Real fhi = f(hi), flo = f(lo);
  if (!(fhi < 0)) return s0;
  if (!(flo > 0)) return 0;
  std::uintmax_t iterations = 300;
  const auto root = boost::math::tools::toms748_solve(f, lo, hi, flo, fhi,
                                                      boost::math::tools::eps_tolerance<Real>(62), iterations);
  const Real y = (root.first + root.second) / 2;
  return static_cast<double>(s0 * std::exp(y));
}

// One case: curves, the parameters each curve takes (shared, or one per curve) and the
// weighting. theta is the free log-parameters in the analysis's order: the model's
// parameters in turn, a per-curve one once per curve.
struct Case {
  std::string name;
  std::string model;
  std::vector<ka::Curve> curves;
  std::vector<bool> shared;  // empty: all shared
  ka::Weighting weighting = ka::Weighting::none;
  std::vector<double> truth;  // per model parameter
  bool determined = true;     // the data fix every parameter

  int np() const { return static_cast<int>(truth.size()); }
  bool is_shared(int j) const { return shared.empty() || shared[j]; }
  int nfree() const {
    int n = 0;
    for (int j = 0; j < np(); ++j) n += is_shared(j) ? 1 : static_cast<int>(curves.size());
    return n;
  }
  // The natural parameters of curve k.
  std::vector<double> parameters(const double* theta, std::size_t k) const {
    std::vector<double> p(np());
    int s = 0;
    for (int j = 0; j < np(); ++j) {
      if (is_shared(j)) {
        p[j] = std::exp(theta[s++]);
      } else {
        p[j] = std::exp(theta[s + static_cast<int>(k)]);
        s += static_cast<int>(curves.size());
      }
    }
    return p;
  }
  std::vector<double> truth_theta() const {
    std::vector<double> th;
    for (int j = 0; j < np(); ++j)
      for (std::size_t k = 0; k < (is_shared(j) ? 1 : curves.size()); ++k) th.push_back(std::log(truth[j]));
    return th;
  }
  int n() const {
    int m = 0;
    for (const ka::Curve& c : curves) m += static_cast<int>(c.t.size());
    return m;
  }
  ka::Problem problem() const {
    ka::Problem pb;
    pb.model = ka::find_model(model);
    pb.curves = curves;
    pb.shared = shared;
    pb.weighting = weighting;
    return pb;
  }
};

// The least-squares residuals whose sum of squares is the objective: r = c - S(t) or,
// weighted, r (1 - u^2) with u = r/BSCALE, BSCALE = 6 mean |r| of the curve (0 beyond
// |u| = 1), so that their squares are the bisquare terms w r^2.
void residuals(const Case& cs, const double* theta, double* e) {
  int i = 0;
  for (std::size_t k = 0; k < cs.curves.size(); ++k) {
    const ka::Curve& c = cs.curves[k];
    const std::vector<double> p = cs.parameters(theta, k);
    const int b = i;
    double sumabs = 0;
    for (std::size_t m = 0; m < c.t.size(); ++m, ++i) {
      e[i] = c.c[m] - concentration(cs.model, p.data(), c.s0, c.second, c.t[m]);
      sumabs += std::fabs(e[i]);
    }
    if (cs.weighting == ka::Weighting::bisquare) {
      const double bscale = 6 * sumabs / static_cast<double>(c.t.size());
      for (int m = b; m < i; ++m) {
        const double u = bscale > 0 ? e[m] / bscale : 0;
        e[m] = std::fabs(u) > 1 ? 0.0 : e[m] * (1 - u * u);
      }
    }
  }
}

double objective(const Case& cs, const std::vector<double>& theta) {
  std::vector<double> e(cs.n());
  residuals(cs, theta.data(), e.data());
  double s = 0;
  for (double v : e) s += v * v;
  return s;
}

struct CaseResiduals {
  const Case* cs;
  bool operator()(double const* const* theta, double* e) const {
    residuals(*cs, theta[0], e);
    for (int i = 0; i < cs->n(); ++i)
      if (!std::isfinite(e[i])) return false;
    return true;
  }
};

// Levenberg-Marquardt from one start; returns the objective reached and leaves theta there.
double minimise(const Case& cs, std::vector<double>& theta) {
  ceres::Problem problem;
  auto* cost = new ceres::DynamicNumericDiffCostFunction<CaseResiduals, ceres::CENTRAL>(new CaseResiduals{&cs});
  cost->AddParameterBlock(cs.nfree());
  cost->SetNumResiduals(cs.n());
  problem.AddResidualBlock(cost, nullptr, theta.data());
  ceres::Solver::Options o;
  o.linear_solver_type = ceres::DENSE_QR;
  o.max_num_iterations = 300;
  o.function_tolerance = 1e-15;
  o.gradient_tolerance = 1e-16;
  o.parameter_tolerance = 1e-14;
  o.num_threads = 1;
  ceres::Solver::Summary summary;
  ceres::Solve(o, &problem, &summary);
  return objective(cs, theta);
}

struct Independent {
  double rss = INFINITY;
  std::vector<double> theta;
};

// The best of several starts: the truth, the truth with its parameters scaled apart, and
// the point given (the analysis's optimum).
Independent independent_minimum(const Case& cs, const std::vector<double>& given) {
  std::vector<std::vector<double>> starts{cs.truth_theta(), given};
  for (double f : {0.5, 2.0}) {
    std::vector<double> th = cs.truth_theta();
    for (std::size_t s = 0; s < th.size(); ++s) th[s] += std::log(s % 2 ? f : 1 / f);
    starts.push_back(th);
  }
  Independent best;
  for (std::vector<double>& th : starts) {
    const double v = minimise(cs, th);
    if (v < best.rss) best = {v, th};
  }
  return best;
}

// The gradient of the independent objective in log-parameters by central differences.
std::vector<double> gradient(const Case& cs, const std::vector<double>& theta) {
  std::vector<double> g(theta.size());
  const double h = 1e-5;
  for (std::size_t s = 0; s < theta.size(); ++s) {
    std::vector<double> a = theta, b = theta;
    a[s] += h;
    b[s] -= h;
    g[s] = (objective(cs, a) - objective(cs, b)) / (2 * h);
  }
  return g;
}

ka::Curve noisy(const char* model, const std::vector<double>& p, double s0, double second, int n, double last,
                double noise, unsigned seed, std::string label = "generated") {
  return generated(model, p, s0, second, times(n, last), noise, seed, std::move(label));
}

std::vector<Case> cases() {
  std::vector<Case> out;
  for (unsigned seed : {1u, 2u, 3u}) {
    const std::string s = " seed " + std::to_string(seed);
    // Growth to near exhaustion, with a slow start (KS large beside the final S).
    out.push_back({"varso growth to exhaustion" + s, "varso", {noisy("varso", {40, 0.5, 0.3}, 100, 5, 22, 30, 1.0, seed)},
                   {}, ka::Weighting::none, {40, 0.5, 0.3}});
    out.push_back({"varso KS above S0" + s, "varso", {noisy("varso", {220, 0.3, 0.11}, 150, 10, 22, 60, 2.0, seed)},
                   {}, ka::Weighting::none, {220, 0.3, 0.11}});
    out.push_back({"brelkan growth to exhaustion" + s, "brelkan",
                   {noisy("brelkan", {0.8, 0.5, 0.3}, 100, 5, 25, 30, 1.0, seed)}, {}, ka::Weighting::none,
                   {0.8, 0.5, 0.3}});
    // Inhibited curve with its uninhibited control, jointly; and the inhibited one alone,
    // which fixes KM and VM only over the inhibition factor.
    out.push_back({"querval inhibited + control" + s, "querval",
                   {noisy("querval", {20, 30, 5}, 100, 10, 25, 40, 0.5, seed, "CI=10"),
                    noisy("querval", {20, 30, 5}, 100, 0, 25, 40, 0.5, seed + 100, "CI=0")},
                   {}, ka::Weighting::none, {20, 30, 5}});
    out.push_back({"querval inhibited alone" + s, "querval", {noisy("querval", {20, 30, 5}, 100, 10, 25, 40, 0.5, seed)},
                   {}, ka::Weighting::none, {20, 30, 5}, false});
    out.push_back({"fadriel inhibited + control" + s, "fadriel",
                   {noisy("fadriel", {20, 30, 5}, 100, 10, 25, 40, 0.5, seed, "CI=10"),
                    noisy("fadriel", {20, 30, 5}, 100, 0, 25, 40, 0.5, seed + 100, "CI=0")},
                   {}, ka::Weighting::none, {20, 30, 5}});
    out.push_back({"fadriel zero-order inhibited" + s, "fadriel",
                   {noisy("fadriel", {20, 0.5, 5}, 100, 10, 25, 15, 0.3, seed)}, {}, ka::Weighting::none,
                   {20, 0.5, 5}, false});
    // Substrate inhibition, well inside and at the edge where only VM/KM and KM KI are fixed.
    out.push_back({"pivraxen substrate inhibition" + s, "pivraxen",
                   {noisy("pivraxen", {30, 60, 8}, 100, 0, 30, 40, 0.3, seed)}, {}, ka::Weighting::none, {30, 60, 8}});
    out.push_back({"pivraxen at the edge" + s, "pivraxen", {noisy("pivraxen", {2000, 1, 500}, 50, 0, 25, 20, 0.2, seed)},
                   {}, ka::Weighting::none, {2000, 1, 500}, false});
    // Saturation: to high conversion, at low conversion (only Umax/KS fixed), three wells
    // jointly, and three wells with Umax per well.
    out.push_back({"solkar saturation" + s, "solkar", {noisy("solkar", {30, 5}, 100, 0, 25, 30, 0.5, seed)}, {},
                   ka::Weighting::none, {30, 5}});
    out.push_back({"solkar low conversion" + s, "solkar", {noisy("solkar", {2000, 100}, 100, 0, 25, 2, 0.05, seed)}, {},
                   ka::Weighting::none, {2000, 100}, false});
    // Where the integrated law read as a line misleads: near zero order (KS running off to
    // 0), first order (KS and Umax running off together), and an inhibition constant far
    // above the inhibitor's concentration (KU running off).
    out.push_back({"solkar near zero order" + s, "solkar", {noisy("solkar", {0.5, 5}, 100, 0, 25, 19, 0.5, seed)}, {},
                   ka::Weighting::none, {0.5, 5}, false});
    out.push_back({"solkar first order" + s, "solkar", {noisy("solkar", {5000, 200}, 100, 0, 25, 120, 0.3, seed)}, {},
                   ka::Weighting::none, {5000, 200}, false});
    out.push_back({"querval inhibition constant far off" + s, "querval",
                   {noisy("querval", {1e4, 30, 5}, 100, 10, 25, 40, 0.5, seed, "CI=10"),
                    noisy("querval", {1e4, 30, 5}, 100, 0, 25, 40, 0.5, seed + 100, "CI=0")},
                   {}, ka::Weighting::none, {1e4, 30, 5}, false});
    // Inhibited curves at three and four inhibitor concentrations, a control among them,
    // as a lab measures them, each over its own time to its own conversion.
    {
      std::vector<ka::Curve> q, f;
      const double ci[] = {0, 8, 25, 60}, last[] = {20, 35, 50, 70};
      for (int k = 0; k < 4; ++k) {
        const std::string label = "CI=" + std::to_string(static_cast<int>(ci[k]));
        q.push_back(noisy("querval", {15, 40, 6}, 100, ci[k], 22 + 4 * k, last[k], 1.0, seed * 10 + k, label));
        if (k < 3) f.push_back(noisy("fadriel", {12, 25, 4}, 100, ci[k], 36 - 5 * k, last[k], 1.0, seed * 20 + k, label));
      }
      out.push_back({"querval four inhibitor concentrations" + s, "querval", q, {}, ka::Weighting::none, {15, 40, 6}});
      out.push_back({"fadriel three inhibitor concentrations" + s, "fadriel", f, {}, ka::Weighting::none, {12, 25, 4}});
    }
    // Inhibition by the product: one curve fixes only the two-parameter law's constants it
    // becomes (KP runs off along that valley); three starting concentrations part them.
    out.push_back({"product-inhibition one curve" + s, "product-inhibition",
                   {noisy("product-inhibition", {30, 20, 50}, 100, 0, 25, 12, 1.0, seed)}, {}, ka::Weighting::none,
                   {30, 20, 50}, false});
    {
      std::vector<ka::Curve> pi;
      for (double s0 : {30.0, 100.0, 300.0})
        pi.push_back(noisy("product-inhibition", {30, 20, 50}, s0, 0, 28, s0 / 8, s0 / 100, seed * 30 + static_cast<unsigned>(s0),
                           "S0=" + std::to_string(static_cast<int>(s0))));
      out.push_back({"product-inhibition three S0" + s, "product-inhibition", pi, {}, ka::Weighting::none, {30, 20, 50}});
    }
    std::vector<ka::Curve> wells;
    for (double s0 : {85.0, 130.0, 161.0})
      wells.push_back(noisy("solkar", {150, 20}, s0, 0, 30, 1.0, 0.1, seed * 10 + static_cast<unsigned>(s0),
                            "S0=" + std::to_string(static_cast<int>(s0))));
    out.push_back({"solkar three wells" + s, "solkar", wells, {}, ka::Weighting::none, {150, 20}});
    out.push_back({"solkar three wells, Umax per well" + s, "solkar", wells, {true, false}, ka::Weighting::none,
                   {150, 20}, false});
  }
  // Bisquare weighting of curves with an outlier.
  for (unsigned seed : {4u, 5u}) {
    const std::string s = " seed " + std::to_string(seed);
    ka::Curve c = noisy("solkar", {30, 5}, 100, 0, 25, 30, 0.5, seed);
    c.c[7] += 8;
    out.push_back({"solkar bisquare with an outlier" + s, "solkar", {c}, {}, ka::Weighting::bisquare, {30, 5}});
    ka::Curve g = noisy("varso", {40, 0.5, 0.3}, 100, 5, 22, 30, 1.0, seed);
    g.c[10] -= 10;
    out.push_back({"varso bisquare with an outlier" + s, "varso", {g}, {}, ka::Weighting::bisquare, {40, 0.5, 0.3}});
  }
  // Seeded curves (parameters drawn at random; S0 100, noise 1) on which the optimum
  // ended above the minimum a multi-start search finds, whose parameters are the truth
  // given here, to start the independent minimiser there. Substrate inhibition has valleys
  // apart: raced from two starts, two of 150 curves ended 5% and 3% above. Inactivation:
  // with the data's starts' kinact at most 0.3 of the initial relative rate, one ended
  // 1.5% above (kinact is there half that rate); raced from four starts, another 8.9%.
  // A competitively inhibited curve at 18% conversion, first order (KM -> infinity or
  // KC -> 0): the race's leader crawled down that two-way valley to its iteration limit
  // (10 of 40 such seeded curves) while the other raced start converged at the same RSS.
  // Inhibition by the product at low conversion, where the curve slows faster than first
  // order (KP below KS): 16 of 400 seeded curves at 5-30% conversion ended 1% to 42% above,
  // the race's leader run off towards first order (KS, Umax and KP -> infinity), though the
  // law is first order at finite constants (KP = KS) and goes on past it.
  const struct {
    const char* model;
    const char* name;
    std::vector<double> minimum, t, c;
    double ci = 0;
  } seeded[] = {
    {"pivraxen", "g131", {135.0, 509.3, 6.148}, {1.72214897, 3.44429793, 5.1664469, 6.88859586, 8.61074483, 10.3328938, 12.0550428, 13.7771917, 15.4993407, 17.2214897, 18.9436386, 20.6657876, 22.3879366, 24.1100855, 25.8322345, 27.5543835, 29.2765324, 30.9986814, 32.7208304, 34.4429793, 36.1651283, 37.8872772, 39.6094262, 41.3315752, 43.0537241, 44.7758731, 46.4980221, 48.220171, 49.94232, 51.664469},
     {95.7182769, 92.0647087, 87.7286147, 84.2652406, 80.3732723, 76.5160896, 73.3776096, 69.3111576, 66.0694381, 62.6663457, 59.5062403, 56.516159, 53.4304035, 50.6932273, 48.3145104, 45.002701, 42.5514989, 40.1686913, 37.9257635, 35.981918, 33.7877807, 31.7024389, 29.7081211, 28.2991585, 25.8478813, 24.1822269, 22.8334856, 21.3919141, 19.8989685, 18.4536035}},
    {"pivraxen", "g119", {382.4, 81.83, 48.05}, {0.235111443, 0.470222886, 0.705334329, 0.940445772, 1.17555721, 1.41066866, 1.6457801, 1.88089154, 2.11600299, 2.35111443, 2.58622587, 2.82133731, 3.05644876, 3.2915602, 3.52667164, 3.76178309, 3.99689453, 4.23200597, 4.46711742, 4.70222886, 4.9373403, 5.17245174, 5.40756319, 5.64267463, 5.87778607, 6.11289752, 6.34800896, 6.5831204, 6.81823184, 7.05334329, 7.28845473, 7.52356617, 7.75867762},
     {97.9754474, 96.4160312, 94.4898137, 92.4643348, 90.6132627, 89.2881741, 87.3393135, 85.4890249, 83.8278416, 82.3002688, 80.4394521, 79.0770352, 77.0610948, 75.3327153, 73.8633217, 72.1154298, 70.6704755, 69.4425495, 68.0173739, 66.3025072, 64.7363466, 63.0569216, 61.6007061, 60.4579821, 59.0221744, 57.4988683, 56.1726181, 55.240997, 53.8170494, 52.3407349, 51.1076684, 50.0700951, 48.6616214}},
    {"inactivation", "g029", {20.67, 8.778, 0.04164}, {0.544990312, 1.08998062, 1.63497094, 2.17996125, 2.72495156, 3.26994187, 3.81493219, 4.3599225, 4.90491281, 5.44990312, 5.99489343, 6.53988375, 7.08487406, 7.62986437, 8.17485468, 8.719845, 9.26483531, 9.80982562, 10.3548159, 10.8998062, 11.4447966, 11.9897869, 12.5347772, 13.0797675, 13.6247578, 14.1697481, 14.7147384, 15.2597287, 15.8047191, 16.3497094, 16.8946997, 17.43969, 17.9846803, 18.5296706, 19.0746609, 19.6196512, 20.1646416},
     {95.5439526, 91.4911388, 86.993151, 85.8987486, 80.6623373, 79.764646, 75.3002931, 72.753713, 67.6400238, 65.3604658, 63.264013, 61.0400736, 56.3339695, 55.3740339, 51.7074873, 50.9377847, 47.581822, 45.2812, 43.8693504, 42.527016, 39.1516445, 38.7158648, 34.675444, 34.2084859, 31.1371575, 30.8668177, 28.2136106, 27.6954757, 26.8841717, 23.9665246, 21.9074306, 22.2678386, 21.8054066, 20.4136938, 18.22733, 18.9667321, 16.894871}},
    {"inactivation", "g107", {9.122, 1.238, 0.008706}, {3.79220239, 7.58440478, 11.3766072, 15.1688096, 18.9610119, 22.7532143, 26.5454167, 30.3376191, 34.1298215, 37.9220239, 41.7142263, 45.5064287, 49.2986311, 53.0908334, 56.8830358, 60.6752382, 64.4674406, 68.259643, 72.0518454, 75.8440478, 79.6362502, 83.4284526, 87.220655},
     {95.9698559, 91.5192632, 87.954713, 84.0666426, 80.3709904, 76.694207, 73.3794223, 70.2959825, 66.8979376, 64.190222, 61.2000891, 58.462097, 55.7133457, 53.2007355, 50.6913779, 48.4095825, 46.0495145, 43.8645501, 41.5375389, 39.3870153, 37.8387763, 36.2024533, 34.0913867}},
    {"fadriel", "g002", {4.996e-4, 1.626e11, 1.106e14}, {3.2378051, 6.47561021, 9.71341531, 12.9512204, 16.1890255, 19.4268306, 22.6646357, 25.9024408, 29.1402459, 32.378051, 35.6158561, 38.8536612, 42.0914663, 45.3292714, 48.5670765, 51.8048816, 55.0426868, 58.2804919, 61.518297, 64.7561021, 67.9939072, 71.2317123},
     {99.3847711, 97.0574161, 98.0119584, 96.9414253, 95.8382429, 94.0233495, 91.066514, 94.2914487, 91.8837723, 88.9127285, 90.8818798, 88.6807957, 89.2210522, 87.5921824, 87.9941391, 86.2650245, 85.4887367, 84.5426809, 84.8127423, 81.4814502, 83.1553453, 81.8741866}, 119.327},
    {"product-inhibition", "g262", {94.64, 1.711, 2.167}, {0.505339324, 1.01067865, 1.51601797, 2.0213573, 2.52669662, 3.03203595, 3.53737527, 4.0427146, 4.54805392, 5.05339324, 5.55873257, 6.06407189, 6.56941122, 7.07475054, 7.58008987, 8.08542919, 8.59076852, 9.09610784, 9.60144717, 10.1067865, 10.6121258, 11.1174651, 11.6228045, 12.1281438, 12.6334831, 13.1388224},
     {99.9546927, 99.7234082, 97.7983317, 97.6787108, 98.382728, 97.8962774, 97.6193426, 97.3304915, 97.5109918, 97.0997767, 96.9318418, 95.6679847, 96.9181176, 96.3997481, 95.329195, 95.8737329, 94.8717049, 94.5151702, 94.0622996, 94.1079593, 94.0115034, 93.7111205, 93.9110755, 94.9555427, 93.5317396, 93.9895207}},
    {"product-inhibition", "g015", {218.5, 3.076, 13.46}, {0.45387157, 0.907743141, 1.36161471, 1.81548628, 2.26935785, 2.72322942, 3.17710099, 3.63097256, 4.08484413, 4.5387157, 4.99258727, 5.44645884, 5.90033042, 6.35420199, 6.80807356, 7.26194513, 7.7158167, 8.16968827, 8.62355984, 9.07743141, 9.53130298, 9.98517455},
     {99.2928617, 99.5024238, 99.1912397, 97.7175492, 98.9867869, 98.7789253, 97.618133, 94.201862, 98.0876833, 96.2235546, 95.3681755, 95.0726399, 94.2185755, 94.5747621, 95.2021054, 93.1280144, 94.0863089, 92.9286668, 92.9109496, 92.4468782, 92.7689029, 93.12016}},
  };
  for (const auto& v : seeded) {
    ka::Curve c;
    c.label = v.name;
    c.s0 = 100;
    c.t = v.t;
    c.c = v.c;
    c.second = v.ci;
    out.push_back({std::string(v.model) + " seeded " + v.name, v.model, {c}, {}, ka::Weighting::none, v.minimum, false});
  }
  // Seeded curves of the inhibition laws at three and four inhibitor concentrations (a
  // control among them, S0 100, noise 1), the inhibition constant shared: the starts took
  // it from the control's, S0, and the race's leaders ran onto the plateau where the
  // inhibited curves stand still (g049, CI up to 21 with KU 5.7: 713 times the minimum)
  // or off to no inhibition past a valley at an inhibition constant far above the
  // concentrations (g010: 0.7%, g031: 35%); 1 of 60 and 11 of 71 such sets ended above.
  struct Seeded {
    double ci;
    std::vector<double> t, c;
  };
  const struct {
    const char* model;
    const char* name;
    std::vector<double> minimum;
    std::vector<Seeded> curves;
  } joint[] = {
    {"querval", "g049", {5.667, 9.792, 1.015},
     {
      {0, {2.37985701, 4.75971402, 7.13957103, 9.51942804, 11.8992851, 14.2791421, 16.6589991, 19.0388561, 21.4187131, 23.7985701, 26.1784271, 28.5582841, 30.9381411, 33.3179982, 35.6978552, 38.0777122, 40.4575692, 42.8374262, 45.2172832, 47.5971402, 49.9769972, 52.3568542, 54.7367113, 57.1165683, 59.4964253, 61.8762823, 64.2561393, 66.6359963, 69.0158533, 71.3957103, 73.7755673, 76.1554244, 78.5352814, 80.9151384, 83.2949954, 85.6748524, 88.0547094, 90.4345664},
       {97.6999996, 94.4215296, 93.7161392, 91.1145262, 88.8985008, 86.3451338, 85.4852668, 82.605562, 80.0080669, 79.0536873, 75.8525513, 72.9536557, 72.6765519, 68.5058514, 67.7301358, 63.1639383, 63.8413958, 61.9415487, 60.6882429, 56.7223698, 56.5195954, 52.0986996, 51.8026521, 48.6979656, 45.2871422, 44.6991286, 44.1462171, 42.2998784, 39.40696, 36.9261497, 35.4406391, 32.9371315, 31.3742987, 30.0393587, 28.9236954, 26.382841, 23.9285104, 21.8646381}},
      {2.13254, {2.14241506, 4.28483012, 6.42724518, 8.56966024, 10.7120753, 12.8544904, 14.9969054, 17.1393205, 19.2817355, 21.4241506, 23.5665657, 25.7089807, 27.8513958, 29.9938109, 32.1362259, 34.278641, 36.421056, 38.5634711, 40.7058862, 42.8483012, 44.9907163, 47.1331313, 49.2755464, 51.4179615},
       {98.7906126, 96.786006, 94.7695222, 93.8439437, 93.5232277, 91.4772161, 89.7616007, 87.9911022, 85.475995, 86.6263017, 83.5567927, 81.9932252, 80.2700632, 78.2781209, 77.4432343, 76.7708231, 75.9378871, 74.399979, 72.9917927, 69.4898205, 70.44636, 68.3212447, 66.5735454, 64.315861}},
      {18.1058, {6.765281, 13.530562, 20.295843, 27.061124, 33.826405, 40.591686, 47.356967, 54.122248, 60.887529, 67.65281, 74.418091, 81.183372, 87.948653, 94.713934, 101.479215, 108.244496, 115.009777, 121.775058, 128.540339, 135.30562, 142.070901, 148.836182, 155.601463, 162.366744, 169.132025, 175.897306, 182.662587, 189.427868, 196.193149, 202.95843, 209.723711, 216.488992, 223.254273, 230.019554, 236.784835, 243.550116},
       {99.2692254, 97.5550536, 97.4965874, 93.8013721, 91.4767941, 91.177915, 89.432524, 87.2150117, 84.9570258, 83.5013839, 81.7080514, 81.2058439, 80.0575613, 79.1663269, 75.6511421, 73.3495801, 71.5512051, 71.258303, 69.4943132, 68.1095814, 64.6500762, 64.1473094, 61.5397274, 62.3029777, 60.5540878, 58.9158814, 56.8221259, 56.6955284, 53.6867277, 52.421959, 49.9391677, 49.0350085, 47.8590431, 45.8551536, 44.0772594, 42.2757964}},
      {20.9971, {5.53632098, 11.072642, 16.6089629, 22.1452839, 27.6816049, 33.2179259, 38.7542469, 44.2905678, 49.8268888, 55.3632098, 60.8995308, 66.4358518, 71.9721727, 77.5084937, 83.0448147, 88.5811357, 94.1174567, 99.6537776, 105.190099, 110.72642, 116.262741, 121.799062, 127.335383, 132.871704, 138.408024, 143.944345, 149.480666, 155.016987, 160.553308, 166.089629, 171.62595, 177.162271, 182.698592},
       {98.4778128, 96.6638792, 96.931698, 94.7592062, 93.3602556, 92.7783928, 91.0593471, 91.4449786, 88.286769, 87.6537864, 88.4626698, 86.565291, 86.0404903, 84.8748646, 82.748214, 80.8762283, 79.825263, 81.0838777, 77.980807, 77.7720951, 75.7010397, 75.1466882, 72.9028769, 73.3123317, 70.4524395, 68.9939858, 68.6459172, 67.7100722, 68.2528178, 63.6938428, 65.5914636, 63.250907, 62.0244015}}}},
    {"fadriel", "g010", {93.34, 152.5, 0.9308},
     {
      {0, {3.10550636, 6.21101272, 9.31651908, 12.4220254, 15.5275318, 18.6330382, 21.7385445, 24.8440509, 27.9495573, 31.0550636, 34.16057, 37.2660763, 40.3715827, 43.4770891, 46.5825954, 49.6881018, 52.7936081, 55.8991145, 59.0046209, 62.1101272, 65.2156336, 68.3211399, 71.4266463, 74.5321527, 77.637659, 80.7431654, 83.8486718, 86.9541781, 90.0596845, 93.1651908, 96.2706972, 99.3762036, 102.48171},
       {100.266299, 96.9978243, 96.5870618, 95.6958551, 94.9163529, 94.4966996, 92.6115516, 89.7003261, 91.5931973, 86.9855198, 88.4802477, 88.0858186, 85.0971254, 84.6815287, 83.6280909, 81.5956139, 82.0314535, 79.7349834, 79.9900949, 79.2777556, 78.7770025, 78.0666446, 76.1979261, 75.3093716, 73.6755671, 72.8918804, 72.8884434, 71.8682149, 70.6588447, 69.286455, 69.4086342, 66.4206874, 66.1228024}},
      {0.414256, {7.20197094, 14.4039419, 21.6059128, 28.8078838, 36.0098547, 43.2118256, 50.4137966, 57.6157675, 64.8177385, 72.0197094, 79.2216803, 86.4236513, 93.6256222, 100.827593, 108.029564, 115.231535, 122.433506, 129.635477, 136.837448, 144.039419, 151.24139, 158.443361, 165.645332, 172.847303, 180.049273, 187.251244, 194.453215},
       {98.4669117, 93.5767306, 91.1963437, 88.5590537, 87.9877572, 85.6485076, 83.9993736, 82.3977637, 76.7424285, 75.4970418, 72.9576179, 70.2895539, 69.2924936, 66.6662539, 65.3335763, 62.8811267, 59.8964516, 60.0027691, 58.140332, 55.3738256, 51.9427523, 50.0844296, 49.3303617, 49.4092407, 48.1089515, 45.9861212, 44.4805201}},
      {1.21581, {7.82707255, 15.6541451, 23.4812177, 31.3082902, 39.1353628, 46.9624353, 54.7895079, 62.6165804, 70.443653, 78.2707255, 86.0977981, 93.9248706, 101.751943, 109.579016, 117.406088, 125.233161, 133.060233, 140.887306, 148.714378, 156.541451, 164.368524, 172.195596, 180.022669, 187.849741, 195.676814, 203.503886, 211.330959, 219.158031, 226.985104, 234.812177, 242.639249},
       {96.4808711, 94.0888506, 90.6788051, 86.9862508, 87.0338784, 84.0781262, 80.1460906, 77.2002222, 75.6687905, 74.7530377, 72.1160196, 69.371282, 67.9914756, 65.2689072, 61.9010692, 61.3921848, 58.6900044, 55.9807119, 55.9815707, 53.4285622, 49.7974401, 50.1777582, 47.9078378, 45.6907329, 43.9712962, 41.8433483, 39.8845463, 40.0868959, 38.8312966, 36.6455909, 35.8607974}}}},
    {"querval", "g031", {4.315, 6.067, 0.9884},
     {
      {0, {1.59396298, 3.18792595, 4.78188893, 6.37585191, 7.96981488, 9.56377786, 11.1577408, 12.7517038, 14.3456668, 15.9396298, 17.5335927, 19.1275557, 20.7215187, 22.3154817, 23.9094446, 25.5034076, 27.0973706, 28.6913336, 30.2852966, 31.8792595, 33.4732225, 35.0671855, 36.6611485, 38.2551114, 39.8490744, 41.4430374, 43.0370004, 44.6309633, 46.2249263, 47.8188893, 49.4128523, 51.0068152, 52.6007782, 54.1947412, 55.7887042, 57.3826671, 58.9766301},
       {100.509054, 96.8651079, 93.7359882, 93.6847142, 95.0099821, 88.7557186, 89.9415786, 87.56896, 87.7117591, 85.0634222, 83.9480658, 81.6956154, 80.424134, 80.4118188, 79.5646285, 77.7188535, 74.3557415, 72.9374727, 72.0367854, 70.841123, 68.1151954, 67.14272, 65.7139221, 64.2977021, 62.606619, 62.454799, 59.4162153, 58.0357064, 58.7857064, 55.914599, 54.1871737, 53.1730388, 52.4833744, 51.3176572, 50.986453, 48.2962483, 44.8271401}},
      {0.143337, {4.62846609, 9.25693217, 13.8853983, 18.5138643, 23.1423304, 27.7707965, 32.3992626, 37.0277287, 41.6561948, 46.2846609, 50.9131269, 55.541593, 60.1700591, 64.7985252, 69.4269913, 74.0554574, 78.6839235, 83.3123895, 87.9408556, 92.5693217, 97.1977878, 101.826254},
       {95.7411765, 91.5317751, 86.1269792, 84.6366153, 79.6924702, 76.3514291, 69.767943, 67.9311527, 63.2114486, 59.8720263, 55.6126765, 50.667318, 46.1491512, 43.5693702, 39.6297878, 34.321037, 30.4553694, 30.8510107, 24.3360534, 19.8997035, 16.7344865, 13.9558805}},
      {0.207448, {3.24316773, 6.48633546, 9.72950319, 12.9726709, 16.2158387, 19.4590064, 22.7021741, 25.9453418, 29.1885096, 32.4316773, 35.674845, 38.9180128, 42.1611805, 45.4043482, 48.647516, 51.8906837, 55.1338514, 58.3770191, 61.6201869, 64.8633546, 68.1065223, 71.3496901, 74.5928578, 77.8360255, 81.0791933, 84.322361, 87.5655287, 90.8086965, 94.0518642, 97.2950319, 100.5382, 103.781367, 107.024535},
       {95.9895971, 94.6217145, 90.6304309, 86.7997013, 86.745989, 83.4188285, 80.046383, 78.1162501, 73.7911286, 71.6048275, 66.907722, 64.0930964, 63.6560715, 59.2237996, 57.6824473, 55.5545601, 51.3648443, 48.013416, 46.1457079, 44.1641266, 42.2633312, 39.1554022, 34.6648775, 34.4417725, 29.3733596, 27.8198374, 25.1652885, 22.4099625, 18.763993, 16.8178248, 16.3393707, 13.7017912, 13.4565421}}}},
  };
  for (const auto& v : joint) {
    std::vector<ka::Curve> curves;
    for (const Seeded& s : v.curves) {
      ka::Curve& c = curves.emplace_back();
      c.label = "CI=" + std::to_string(s.ci);
      c.s0 = 100;
      c.second = s.ci;
      c.t = s.t;
      c.c = s.c;
    }
    out.push_back({std::string(v.model) + " seeded " + v.name, v.model, curves, {}, ka::Weighting::none, v.minimum, false});
  }
  return out;
}

}  // namespace

const std::vector<Case>& all_cases() {
  static const std::vector<Case> c = cases();
  return c;
}

class IndependentOptimum : public ::testing::TestWithParam<std::size_t> {};

TEST_P(IndependentOptimum, AnalysisReachesTheIndependentMinimum) {
  const Case& cs = all_cases()[GetParam()];
  ka::Options o;
  o.programs_result = false;
  o.profiles = false;
  const ka::Result r = ka::analyse(cs.problem(), o);
  ASSERT_NE(r.termination, ka::Termination::failed) << r.message;
  EXPECT_EQ(r.termination, ka::Termination::converged) << r.message;
  ASSERT_EQ(r.p, cs.nfree());
  ASSERT_EQ(r.n, cs.n());
  std::vector<double> theta;
  for (const ka::ParameterResult& p : r.parameters) theta.push_back(std::log(p.value));

  // The same objective at the analysis's parameters, to rounding.
  EXPECT_NEAR(objective(cs, theta) / r.rss, 1.0, 1e-9);

  const Independent ind = independent_minimum(cs, theta);
  const double excess = (r.rss - ind.rss) / ind.rss;
  EXPECT_LE(excess, 1e-3) << "analysis RSS " << r.rss << ", independent " << ind.rss;

  // The same optimum from a start far off, as a data file's guesses may be: the rate
  // fifty times too high (every calculated concentration 0), the programs' simplex first.
  ka::Options far = o;
  far.programs_result = true;
  far.start = cs.truth;
  far.start.back() *= 50;
  const ka::Result rf = ka::analyse(cs.problem(), far);
  const double far_excess = (rf.rss - ind.rss) / ind.rss;
  EXPECT_LE(far_excess, 1e-3) << "from the far start: " << rf.rss;

  // Where the data fix every parameter, the same point.
  if (cs.determined) {
    for (std::size_t s = 0; s < theta.size(); ++s) EXPECT_NEAR(theta[s], ind.theta[s], 1e-4) << r.parameters[s].name;
  }

  // First-order condition at the analysis's optimum.
  const std::vector<double> g = gradient(cs, theta);
  double gmax = 0;
  for (double v : g) gmax = std::max(gmax, std::fabs(v));
  EXPECT_LT(gmax / r.rss, 1e-4);

  std::printf("%s: RSS analysis %.10g, independent %.10g, excess %+.1e (far start %+.1e), max |dRSS/dln p|/RSS %.1e%s\n",
              cs.name.c_str(), r.rss, ind.rss, excess, far_excess, gmax / r.rss,
              excess < -1e-9 ? "; the independent minimum is WORSE" : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, IndependentOptimum, ::testing::Range<std::size_t>(0, all_cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           std::string name;
                           for (char ch : all_cases()[info.param].name)
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });
