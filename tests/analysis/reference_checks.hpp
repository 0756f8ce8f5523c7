#pragma once
// The analysis's interval ends held against the independent profile of
// reference_profile.hpp: each end where the reference crosses the threshold, each open end
// under it far out, and the verdict that follows the ends.

#include <gtest/gtest.h>

#include <boost/math/distributions/fisher_f.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "analysis/reference_profile.hpp"

namespace kin::analysis::reference {

struct Checker {
  // An estimate at a limit of zero (kinact where no loss of activity shows) may be stored
  // as 0 itself: the points checked below it start from here.
  static constexpr double TINY = 1e-200;
  const Profile& pr;
  std::vector<std::vector<double>> centres;
  double T;

  double at(double value) const { return pr.at(value, centres); }

  // A closed end: the reference crosses T within 1% of it (under inside, over outside), or
  // is within 0.2% of T there where the profile is flat; and stays under T halfway in.
  void closed(double estimate, double end, bool upper, const std::string& what) const {
    const double inner = upper ? end / 1.01 : end * 1.01, outer = upper ? end * 1.01 : end / 1.01;
    const double g_in = at(inner), g_out = at(outer);
    const bool crosses = g_in <= T && g_out >= T;
    if (!crosses) {
      const double g = at(end);
      EXPECT_LE(std::fabs(g - T), 0.002 * T)
          << what << (upper ? " upper" : " lower") << " end " << end << ": reference " << g_in << " inside, " << g
          << " at it, " << g_out << " outside, threshold " << T;
    }
    const double half = std::sqrt(std::max(estimate, TINY) * end);
    if (std::fabs(std::log(end / estimate)) > 0.02) {
      EXPECT_LT(at(half), T) << what << ": the reference crosses before the end " << end;
    }
  }

  // An open end: the reference stays under T far out. Each point's optimum is a centre of
  // the next one's restarts, so that a valley that leaves the grids' reach is followed.
  void open(double estimate, bool upper, const std::string& what) const {
    std::vector<std::vector<double>> along = centres;
    for (double f : {3.0, 30.0, 1e3, 1e5}) {
      const double v = upper ? estimate * f : std::max(estimate, TINY) / f;
      std::vector<double> argmin;
      const double g = pr.at(v, along, 12, &argmin);
      EXPECT_LT(g, T) << what << (upper ? " upper" : " lower") << " end open, but the reference reaches "
                      << "the threshold " << T << " by " << v;
      if (!argmin.empty()) along.push_back(argmin);
    }
  }

  void interval(double estimate, const Interval& iv, const std::string& what) const {
    if (iv.lower) closed(estimate, *iv.lower, false, what); else open(estimate, false, what);
    if (iv.upper) closed(estimate, *iv.upper, true, what); else open(estimate, true, what);
  }
};

inline double f_quantile(int d1, int d2) {
  return boost::math::quantile(boost::math::fisher_f_distribution<double>(d1, d2), 0.95);
}

// The 95% threshold of one parameter and the programs' RSSCRIT, from the optimum's RSS.
inline double level_threshold(const Result& r) {
  const int dof = r.n - r.p;
  return r.rss * (1 + f_quantile(1, dof) / dof);
}
inline double rsscrit_threshold(const Result& r) {
  const int dof = r.n - r.p;
  return r.rss * (1 + static_cast<double>(r.p) / dof * f_quantile(r.p, dof));
}

inline Verdict verdict_of_ends(const Interval& iv) {
  return iv.lower && iv.upper   ? Verdict::determined
         : iv.lower || iv.upper ? Verdict::one_sided
                                : Verdict::not_determined;
}

// Every parameter's ends at both thresholds, and its verdict from its ends (and, where
// given, the one expected).
inline void every_end(const Result& r, const Fit& fit, const std::vector<std::vector<double>>& centres,
                      const std::vector<Verdict>& expected = {}) {
  const int np = static_cast<int>(r.parameters.size());
  ASSERT_EQ(np, fit.np());
  for (int j = 0; j < np; ++j) {
    const ParameterResult& p = r.parameters[j];
    const Profile pr{fit, parameter(j), np};
    SCOPED_TRACE(p.name);
    Checker{pr, centres, level_threshold(r)}.interval(p.value, p.profile, p.name);
    Checker{pr, centres, rsscrit_threshold(r)}.interval(p.value, p.profile_rsscrit, p.name + " at RSSCRIT");
    EXPECT_EQ(p.verdict, verdict_of_ends(p.profile));
    if (!expected.empty()) {
      EXPECT_EQ(to_string(p.verdict), to_string(expected[j]));
    }
  }
}

// A combination the analysis is expected to list, held against its own reference profile.
inline void listed_combination(const Result& r, const Fit& fit, const std::vector<std::vector<double>>& centres,
                               const std::string& expression, const Held& held) {
  const Combination* c = nullptr;
  for (const Combination& k : r.combinations)
    if (k.expression == expression) c = &k;
  ASSERT_NE(c, nullptr) << expression << " not listed";
  ASSERT_TRUE(c->interval.lower && c->interval.upper) << expression;
  const Profile pr{fit, held, fit.np()};
  Checker{pr, centres, level_threshold(r)}.interval(c->value, c->interval, c->expression);
}

// A product of powers of the fit's parameters ("YLD^2/KC", "Umax[a.csv]/KS") held through
// its factor of largest exponent; none for an expression that is not one (the apparent
// constants, the initial rate).
inline std::optional<Held> product_held(const std::string& expression, const std::vector<std::string>& names) {
  std::vector<double> power(names.size(), 0);
  std::size_t at = 0;
  double sign = 1;
  while (at < expression.size()) {
    std::size_t end = at;
    int depth = 0;
    while (end < expression.size() && (depth > 0 || (expression[end] != '*' && expression[end] != '/'))) {
      depth += expression[end] == '[' ? 1 : expression[end] == ']' ? -1 : 0;
      ++end;
    }
    std::string factor = expression.substr(at, end - at);
    double e = 1;
    const std::size_t hat = factor.rfind('^');
    if (hat != std::string::npos && factor.find(']', hat) == std::string::npos) {
      e = std::stod(factor.substr(hat + 1));
      factor.resize(hat);
    }
    const auto it = std::find(names.begin(), names.end(), factor);
    if (it == names.end()) return std::nullopt;
    power[it - names.begin()] += sign * e;
    if (end < expression.size()) sign = expression[end] == '/' ? -1 : 1;
    at = end + 1;
  }
  int pivot = 0;
  for (std::size_t j = 0; j < power.size(); ++j)
    if (std::fabs(power[j]) > std::fabs(power[pivot])) pivot = static_cast<int>(j);
  if (power[pivot] == 0) return std::nullopt;
  return Held{pivot, [power, pivot](const std::vector<double>& p, double value) {
                double rest = std::log(value);
                for (std::size_t j = 0; j < power.size(); ++j)
                  if (static_cast<int>(j) != pivot) rest -= power[j] * std::log(p[j]);
                return std::exp(rest / power[pivot]);
              }};
}

// Every other listed product of powers (those not in `checked`) held against its own
// reference profile: a listed combination is a claim, expected or not.
inline void listed_products(const Result& r, const Fit& fit, const std::vector<std::vector<double>>& centres,
                            const std::vector<std::string>& checked) {
  std::vector<std::string> names;
  for (const ParameterResult& p : r.parameters) names.push_back(p.name);
  for (const Combination& c : r.combinations) {
    if (std::find(checked.begin(), checked.end(), c.expression) != checked.end()) continue;
    const std::optional<Held> held = product_held(c.expression, names);
    if (!held || !c.interval.lower || !c.interval.upper) continue;
    SCOPED_TRACE(c.expression);
    const Profile pr{fit, *held, fit.np()};
    Checker{pr, centres, level_threshold(r)}.interval(c.value, c.interval, c.expression);
  }
}

inline std::string end_text(const std::optional<double>& v) { return v ? std::to_string(*v) : "open"; }

inline void print(const std::string& name, const Result& r) {
  for (const ParameterResult& p : r.parameters)
    std::printf("%s: %s = %.6g [%s, %s] at RSSCRIT [%s, %s] %s\n", name.c_str(), p.name.c_str(), p.value,
                end_text(p.profile.lower).c_str(), end_text(p.profile.upper).c_str(),
                end_text(p.profile_rsscrit.lower).c_str(), end_text(p.profile_rsscrit.upper).c_str(),
                std::string(to_string(p.verdict)).c_str());
  for (const Combination& c : r.combinations)
    std::printf("  %s = %.6g [%s, %s]\n", c.expression.c_str(), c.value, end_text(c.interval.lower).c_str(),
                end_text(c.interval.upper).c_str());
}

// A fit with its expectations: the parameters' verdicts (in the analysis's order, empty
// for none) and the combinations it must list.
struct FitCase {
  std::string name;
  std::string model;
  std::vector<Curve> curves;
  std::vector<bool> shared = {};  // per law parameter; empty: all shared
  std::vector<double> truth = {};  // laid out as the fit's parameters; a centre of the restarts
  std::vector<Verdict> verdicts = {};
  std::vector<std::pair<std::string, Held>> combinations = {};
  // Further centres of the reference's restarts (the law's parameters, laid out as truth),
  // where its valleys lie beyond the grids round the truth and the estimates.
  std::vector<std::vector<double>> starts = {};
};

inline Problem problem_of(const FitCase& cs, Weighting w = Weighting::none) {
  Problem pb;
  pb.model = find_model(cs.model);
  pb.curves = cs.curves;
  pb.shared = cs.shared;
  pb.weighting = w;
  return pb;
}

inline std::vector<double> estimates(const Result& r) {
  std::vector<double> v;
  for (const ParameterResult& p : r.parameters) v.push_back(p.value);
  return v;
}

// The optimum is no worse than the reference's own minimum from the same centres (to
// rounding of the root solves), so that the thresholds built on it are the right ones.
inline void optimum_is_minimum(const Result& r, const Fit& fit, const std::vector<std::vector<double>>& centres,
                               double tolerance = 1e-6) {
  const Profile whole{fit, nothing(), fit.np()};
  const double least = whole.at(0, centres);
  EXPECT_LE(r.rss, least * (1 + tolerance) + 1e-12) << "the reference finds " << least << " below the optimum's " << r.rss;
}

// Every end and verdict of an unweighted fit, and its combinations, against the reference.
inline void check_fit_case(const FitCase& cs) {
  const Result r = analyse(problem_of(cs), [] {
    Options o;
    o.programs_result = false;
    return o;
  }());
  ASSERT_NE(r.termination, Termination::failed) << r.message;
  const Fit fit{cs.model, cs.curves, cs.shared};
  std::vector<std::vector<double>> centres{estimates(r)};
  if (!cs.truth.empty()) centres.insert(centres.begin(), cs.truth);
  centres.insert(centres.end(), cs.starts.begin(), cs.starts.end());
  optimum_is_minimum(r, fit, centres);
  every_end(r, fit, centres, cs.verdicts);
  for (const auto& [expression, held] : cs.combinations) listed_combination(r, fit, centres, expression, held);
  std::vector<std::string> checked;
  for (const auto& expected : cs.combinations) checked.push_back(expected.first);
  listed_products(r, fit, centres, checked);
  for (const Combination& c : r.combinations) EXPECT_TRUE(c.interval.lower && c.interval.upper) << c.expression;
  print(cs.name, r);
}

inline std::string case_name(const std::string& text) {
  std::string name;
  for (char ch : text) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
}

}  // namespace kin::analysis::reference
