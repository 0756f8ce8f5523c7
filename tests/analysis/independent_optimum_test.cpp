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
  // Inhibition by the product at low conversion, where the curve slows faster than first
  // order (KP below KS): 16 of 400 seeded curves at 5-30% conversion ended 1% to 42% above,
  // the race's leader run off towards first order (KS, Umax and KP -> infinity), though the
  // law is first order at finite constants (KP = KS) and goes on past it.
  const struct {
    const char* model;
    const char* name;
    std::vector<double> minimum, t, c;
  } seeded[] = {
    {"pivraxen", "g131", {135.0, 509.3, 6.148}, {1.72214897, 3.44429793, 5.1664469, 6.88859586, 8.61074483, 10.3328938, 12.0550428, 13.7771917, 15.4993407, 17.2214897, 18.9436386, 20.6657876, 22.3879366, 24.1100855, 25.8322345, 27.5543835, 29.2765324, 30.9986814, 32.7208304, 34.4429793, 36.1651283, 37.8872772, 39.6094262, 41.3315752, 43.0537241, 44.7758731, 46.4980221, 48.220171, 49.94232, 51.664469},
     {95.7182769, 92.0647087, 87.7286147, 84.2652406, 80.3732723, 76.5160896, 73.3776096, 69.3111576, 66.0694381, 62.6663457, 59.5062403, 56.516159, 53.4304035, 50.6932273, 48.3145104, 45.002701, 42.5514989, 40.1686913, 37.9257635, 35.981918, 33.7877807, 31.7024389, 29.7081211, 28.2991585, 25.8478813, 24.1822269, 22.8334856, 21.3919141, 19.8989685, 18.4536035}},
    {"pivraxen", "g119", {382.4, 81.83, 48.05}, {0.235111443, 0.470222886, 0.705334329, 0.940445772, 1.17555721, 1.41066866, 1.6457801, 1.88089154, 2.11600299, 2.35111443, 2.58622587, 2.82133731, 3.05644876, 3.2915602, 3.52667164, 3.76178309, 3.99689453, 4.23200597, 4.46711742, 4.70222886, 4.9373403, 5.17245174, 5.40756319, 5.64267463, 5.87778607, 6.11289752, 6.34800896, 6.5831204, 6.81823184, 7.05334329, 7.28845473, 7.52356617, 7.75867762},
     {97.9754474, 96.4160312, 94.4898137, 92.4643348, 90.6132627, 89.2881741, 87.3393135, 85.4890249, 83.8278416, 82.3002688, 80.4394521, 79.0770352, 77.0610948, 75.3327153, 73.8633217, 72.1154298, 70.6704755, 69.4425495, 68.0173739, 66.3025072, 64.7363466, 63.0569216, 61.6007061, 60.4579821, 59.0221744, 57.4988683, 56.1726181, 55.240997, 53.8170494, 52.3407349, 51.1076684, 50.0700951, 48.6616214}},
    {"inactivation", "g029", {20.67, 8.778, 0.04164}, {0.544990312, 1.08998062, 1.63497094, 2.17996125, 2.72495156, 3.26994187, 3.81493219, 4.3599225, 4.90491281, 5.44990312, 5.99489343, 6.53988375, 7.08487406, 7.62986437, 8.17485468, 8.719845, 9.26483531, 9.80982562, 10.3548159, 10.8998062, 11.4447966, 11.9897869, 12.5347772, 13.0797675, 13.6247578, 14.1697481, 14.7147384, 15.2597287, 15.8047191, 16.3497094, 16.8946997, 17.43969, 17.9846803, 18.5296706, 19.0746609, 19.6196512, 20.1646416},
     {95.5439526, 91.4911388, 86.993151, 85.8987486, 80.6623373, 79.764646, 75.3002931, 72.753713, 67.6400238, 65.3604658, 63.264013, 61.0400736, 56.3339695, 55.3740339, 51.7074873, 50.9377847, 47.581822, 45.2812, 43.8693504, 42.527016, 39.1516445, 38.7158648, 34.675444, 34.2084859, 31.1371575, 30.8668177, 28.2136106, 27.6954757, 26.8841717, 23.9665246, 21.9074306, 22.2678386, 21.8054066, 20.4136938, 18.22733, 18.9667321, 16.894871}},
    {"inactivation", "g107", {9.122, 1.238, 0.008706}, {3.79220239, 7.58440478, 11.3766072, 15.1688096, 18.9610119, 22.7532143, 26.5454167, 30.3376191, 34.1298215, 37.9220239, 41.7142263, 45.5064287, 49.2986311, 53.0908334, 56.8830358, 60.6752382, 64.4674406, 68.259643, 72.0518454, 75.8440478, 79.6362502, 83.4284526, 87.220655},
     {95.9698559, 91.5192632, 87.954713, 84.0666426, 80.3709904, 76.694207, 73.3794223, 70.2959825, 66.8979376, 64.190222, 61.2000891, 58.462097, 55.7133457, 53.2007355, 50.6913779, 48.4095825, 46.0495145, 43.8645501, 41.5375389, 39.3870153, 37.8387763, 36.2024533, 34.0913867}},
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
    out.push_back({std::string(v.model) + " seeded " + v.name, v.model, {c}, {}, ka::Weighting::none, v.minimum, false});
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
