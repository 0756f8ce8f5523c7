// Product inhibition fitted to one curve: S(t) depends on KS, Umax and KP only through
// Ke = KS (KP + S0)/(KP - KS) and Ue = Umax KP/(KP - KS), so the optimum lies on a valley
// of exactly equal objective, one curve of points for every KP the branch allows. Every
// value a listed combination takes along that valley is inside its profile's threshold,
// so a listed interval must hold all of them. The test walks the valley itself from the
// reported estimates and evaluates each point with the independent law
// (reference_profile.hpp, held against a Runge-Kutta integration in added_laws_ends_test).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "analysis/reference_checks.hpp"

namespace ka = kin::analysis;
namespace ref = kin::analysis::reference;

namespace {

// The powers of a product such as "Umax^2*KP/KS^2", by parameter name.
std::map<std::string, double> powers(const std::string& expression) {
  std::map<std::string, double> out;
  double sign = 1;
  std::size_t at = 0;
  while (at <= expression.size()) {
    const std::size_t end = std::min(expression.find_first_of("*/", at), expression.size());
    std::string factor = expression.substr(at, end - at);
    double e = 1;
    if (const std::size_t hat = factor.find('^'); hat != std::string::npos) {
      e = std::stod(factor.substr(hat + 1));
      factor.resize(hat);
    }
    out[factor] += sign * e;
    if (end < expression.size()) sign = expression[end] == '/' ? -1 : 1;
    at = end + 1;
  }
  return out;
}

struct ValleyPoint {
  std::vector<double> p;  // KS, Umax, KP
  double rss;
};

// Points of the valley through (KS, Umax, KP) from far out at one end to far out at the
// other: KP over (0, infinity) where KP > KS, over (0, -Ke - S0) where KP < KS.
std::vector<ValleyPoint> valley(const ref::Fit& fit, const std::vector<double>& at, double s0) {
  const double ks = at[0], umax = at[1], kp = at[2];
  const double ke = ks * (kp + s0) / (kp - ks), ue = umax * kp / (kp - ks);
  std::vector<double> kps;
  for (double e = -9; e <= 9; e += 0.25) {
    const double u = std::pow(10.0, e);
    if (ke > 0) kps.push_back(u * ke);
    else if (e < 0) {
      kps.push_back(u * (-ke - s0));
      kps.push_back((1 - u) * (-ke - s0));
    }
  }
  std::vector<ValleyPoint> out;
  for (double p : kps) {
    const double d = p + s0 + ke;
    ValleyPoint v{{ke * p / d, ue * (p + s0) / d, p}, 0};
    v.rss = fit.rss(v.p);
    out.push_back(v);
  }
  return out;
}

double product(const std::map<std::string, double>& pw, const std::vector<double>& p) {
  static const char* names[] = {"KS", "Umax", "KP"};
  double v = 1;
  for (int j = 0; j < 3; ++j)
    if (auto it = pw.find(names[j]); it != pw.end()) v *= std::pow(p[j], it->second);
  return v;
}

struct Row {
  const char* name;
  std::vector<double> t, c;
  std::string expression;  // a product the valley takes without bound, once listed closed
  double was_upper;        // its upper end as listed then
  std::string kept = "";   // a product the valley keeps within bounds, listed
};

// Seeded curves (S0 100, noise about 1): one where KP > KS at the optimum (Umax^2/KS was
// listed [.., 1.029]) and one where KP < KS (Umax^2*KP/KS^2 [.., 0.00926]), where
// Umax*KP/KS = Ue (KP + S0)/Ke stays between Ue S0/Ke and Ue along the valley.
const std::vector<Row>& rows() {
  static const std::vector<Row> r = {
      {"KP above KS",
       {2.69120572, 5.38241143, 8.07361715, 10.7648229, 13.4560286, 16.1472343, 18.83844,   21.5296457, 24.2208515,
        26.9120572, 29.6032629, 32.2944686, 34.9856743, 37.67688,   40.3680858, 43.0592915, 45.7504972, 48.4417029,
        51.1329086, 53.8241143, 56.5153201, 59.2065258, 61.8977315, 64.5889372, 67.2801429, 69.9713487},
       {98.6957477, 95.6696878, 94.106434,  88.6651509, 89.4969109, 86.0209014, 83.1386103, 80.2965751, 77.2300219,
        77.3155797, 76.1677352, 72.6280983, 71.8058872, 68.4978899, 67.8941077, 64.6727788, 63.3851219, 61.6508711,
        61.3875815, 56.9452399, 56.2425232, 54.7100128, 55.3434808, 51.3282385, 51.5233641, 47.865106},
       "Umax^2/KS",
       1.029},
      {"KP below KS",
       {7.22548376, 14.4509675, 21.6764513, 28.901935,  36.1274188, 43.3529025, 50.5783863, 57.80387,   65.0293538,
        72.2548376, 79.4803213, 86.7058051, 93.9312888, 101.156773, 108.382256, 115.60774,  122.833224, 130.058708,
        137.284191, 144.509675, 151.735159, 158.960643, 166.186126, 173.41161,  180.637094, 187.862578, 195.088061,
        202.313545, 209.539029, 216.764513, 223.989996, 231.21548,  238.440964},
       {93.5735471, 89.7115518, 85.3272405, 80.3334249, 76.9923139, 74.4689039, 70.2361096, 65.2126274, 65.1144756,
        59.5843116, 59.8526401, 55.7206002, 53.6266853, 50.4058658, 46.9953993, 48.2149427, 44.627364,  45.6100084,
        41.8968929, 40.2462701, 39.2742725, 37.9812887, 37.2689476, 36.0853069, 32.8704166, 32.9012342, 29.4954532,
        31.2256429, 29.2945831, 26.9964067, 27.8782404, 23.5103429, 26.3522013},
       "Umax^2*KP/KS^2",
       0.00926,
       "Umax*KP/KS"},
  };
  return r;
}

class FlatValley : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FlatValley, ListedCombinationsHoldTheWholeValley) {
  const Row& row = rows()[GetParam()];
  ka::Curve c;
  c.label = row.name;
  c.s0 = 100;
  c.t = row.t;
  c.c = row.c;
  ka::Options o;
  o.programs_result = false;
  ka::Problem pb;
  pb.model = ka::find_model("product-inhibition");
  pb.curves = {c};
  const ka::Result r = ka::analyse(pb, o);
  ASSERT_EQ(r.termination, ka::Termination::converged) << r.message;
  const ref::Fit fit{"product-inhibition", {c}};
  const double T = ref::level_threshold(r);
  const std::vector<ValleyPoint> points = valley(fit, ref::estimates(r), c.s0);
  // The valley is the optimum's: the independent law gives it the optimum's sum of squares
  // wherever the parameters stay representable.
  int inside = 0;
  double reach = 0;
  for (const ValleyPoint& v : points)
    if (v.rss < T) {
      EXPECT_NEAR(v.rss, r.rss, 1e-6 * r.rss) << v.p[0] << " " << v.p[1] << " " << v.p[2];
      ++inside;
      reach = std::max(reach, product(powers(row.expression), v.p));
    }
  EXPECT_GT(inside, 40);
  EXPECT_GT(reach, 1e4 * row.was_upper) << row.expression << " along the valley";
  if (!row.kept.empty()) {
    EXPECT_TRUE(std::any_of(r.combinations.begin(), r.combinations.end(),
                            [&](const ka::Combination& k) { return k.expression == row.kept; }))
        << row.kept << " not listed";
  }
  for (const ka::Combination& k : r.combinations) {
    ASSERT_TRUE(k.interval.lower && k.interval.upper) << k.expression;
    const std::map<std::string, double> pw = powers(k.expression);
    double low = INFINITY, high = 0;
    for (const ValleyPoint& v : points)
      if (v.rss < T) {
        low = std::min(low, product(pw, v.p));
        high = std::max(high, product(pw, v.p));
      }
    EXPECT_LE(high, *k.interval.upper * (1 + 1e-6)) << k.expression << " along the valley";
    EXPECT_GE(low, *k.interval.lower * (1 - 1e-6)) << k.expression << " along the valley";
  }
}

INSTANTIATE_TEST_SUITE_P(Curves, FlatValley, ::testing::Range<std::size_t>(0, rows().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return ref::case_name(rows()[info.param].name);
                         });

}  // namespace
