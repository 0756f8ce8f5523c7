// The fast root search against the plain bracketing and bisection: the same SNEW to the
// bit and the same convergence outcome for every model over a large seeded random set of
// parameters, times, concentrations and S0 (zero, tiny, huge, negative), at most a bound of
// evaluations per observation on realistic data (measurements scattered around the root, on
// it and a few doubles off it), and the open cases of the plain search.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <map>
#include <type_traits>

#include "kinetics/objective/fast_search.hpp"
#include "objective/zero_function_list.hpp"

namespace kin {
namespace {

using test::for_each_zero_function;
using test::ZeroFunctionOf;

// The most evaluations per observation the fast search of each model may take on the
// ordinary fits below (measured: VARSO 14.5, BRELKAN 10.5, QUERVAL 5.4, FADRIEL 5.2,
// PIVRAXEN 8.8, SOLKAR 8.3; the plain search takes 43 to 108).
const std::map<std::string, double> MOST_PER_OBSERVATION = {{"VARSO", 15},  {"BRELKAN", 11}, {"QUERVAL", 6},
                                                            {"FADRIEL", 6}, {"PIVRAXEN", 9}, {"SOLKAR", 9}};

// Values of every magnitude the fit can meet, and the exact ones that open special cases.
double any_value(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  switch (kind(rng)) {
    case 0: return 0.0;
    case 1: return std::pow(10.0, -40 + 35 * unit(rng));  // tiny
    case 2: return std::pow(10.0, 6 + 24 * unit(rng));    // huge
    case 3: return std::ldexp(1.0, std::uniform_int_distribution<int>(-20, 20)(rng));
    default: return std::pow(10.0, -3 + 6 * unit(rng));   // ordinary
  }
}

struct Case {
  Vector X{};
  double S0 = 0, C2 = 0, t = 0, measured = 0;
  std::string text() const {
    std::ostringstream o;
    o.precision(17);
    o << "X=(" << X[0] << "," << X[1] << "," << X[2] << ") S0=" << S0 << " C2=" << C2 << " t=" << t
      << " measured=" << measured;
    return o.str();
  }
};

Case random_case(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Case k;
  for (int J = 0; J < 3; ++J) k.X[J] = any_value(rng);
  k.S0 = unit(rng) < 0.9 ? any_value(rng) : -any_value(rng);
  k.C2 = unit(rng) < 0.9 ? any_value(rng) : -any_value(rng);
  const double r = unit(rng);
  k.t = r < 0.1 ? 0.0 : r < 0.2 ? -any_value(rng) : any_value(rng);
  const double m = unit(rng);
  k.measured = m < 0.5 ? k.S0 * unit(rng) : m < 0.6 ? k.S0 : m < 0.7 ? -any_value(rng) : any_value(rng);
  return k;
}

template <class M>
void expect_same(const ZeroFunctionOf<M>& model, const Case& k, SolverState& plain_st, SolverState& fast_st,
                 long& plain_evals, long& fast_evals, double hint = 0.0) {
  const typename M::Coef c = M::prepare(k.X, k.S0, k.C2);
  const RootResult p = plain_search<M>(c, k.t, k.measured, k.S0, plain_st, nullptr);
  const RootResult f = fast_search<M>(c, k.t, k.measured, k.S0, fast_st, {}, hint);
  ASSERT_EQ(std::bit_cast<std::uint64_t>(p.SNEW), std::bit_cast<std::uint64_t>(f.SNEW))
      << model.name << " " << k.text() << " hint " << hint << " plain " << p.SNEW << " fast " << f.SNEW;
  ASSERT_EQ(p.converged, f.converged) << model.name << " " << k.text();
  // The carried FY2 is the last bracketing step's in both.
  ASSERT_EQ(std::bit_cast<std::uint64_t>(plain_st.FY2), std::bit_cast<std::uint64_t>(fast_st.FY2))
      << model.name << " " << k.text();
  plain_evals += p.evaluations;
  fast_evals += f.evaluations;
}

template <class M>
void random_sweep(const ZeroFunctionOf<M>& model, int count) {
  std::mt19937_64 rng(11 + model.index);
  SolverState plain_st, fast_st;
  long pe = 0, fe = 0;
  for (int n = 0; n < count; ++n) {
    const Case k = random_case(rng);
    expect_same(model, k, plain_st, fast_st, pe, fe);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_LT(fe, pe) << model.name;
}

TEST(FastSearch, SameResultAsPlainOverRandomExtremes) {
  for_each_zero_function([](const auto& model) { random_sweep(model, 200000); });
}

// The estimate may start from a hint (the root of the same observation in the previous
// call): none, anywhere, not a number, or near the root, from the random extremes.
template <class M>
void hinted_sweep(const ZeroFunctionOf<M>& model, int count) {
  std::mt19937_64 rng(31 + model.index);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  SolverState plain_st, fast_st;
  long pe = 0, fe = 0;
  for (int n = 0; n < count; ++n) {
    const Case k = random_case(rng);
    SolverState scratch;
    const double root =
        plain_search<M>(M::prepare(k.X, k.S0, k.C2), k.t, k.measured, k.S0, scratch, nullptr).SNEW;
    const double hints[] = {0.0, any_value(rng), -any_value(rng), NAN, INFINITY, root,
                            root * (1 + 1e-3 * (unit(rng) - 0.5)), std::nextafter(root, INFINITY)};
    expect_same(model, k, plain_st, fast_st, pe, fe, hints[n % 8]);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(FastSearch, SameResultFromAnyHint) {
  for_each_zero_function([](const auto& model) { hinted_sweep(model, 100000); });
}

// Fits of ordinary size: measurements scattered 2.5% around the model curve, including
// times where the substrate is used up. The fast search must agree and stay within the
// model's evaluations per observation.
template <class M>
void realistic_sweep(const ZeroFunctionOf<M>& model) {
  std::mt19937_64 rng(21 + model.index);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  SolverState plain_st, fast_st;
  long pe = 0, fe = 0;
  const int count = 20000;
  for (int n = 0; n < count; ++n) {
    Case k;
    k.S0 = std::pow(10.0, -1 + 4 * unit(rng));
    k.C2 = k.S0 * (0.01 + unit(rng));
    k.X = {k.S0 * (0.01 + unit(rng)), 0.05 + unit(rng), 0.01 + unit(rng)};
    if (std::is_base_of_v<EnzymeModel, M>) {
      k.X[1] = M::NP == 2 ? k.S0 * (0.01 + unit(rng)) : k.S0 * (0.1 + 3 * unit(rng));
      k.X[M::NP - 1] = k.S0 * (0.01 + unit(rng));
    }
    k.t = 40 * unit(rng);
    const typename M::Coef c = M::prepare(k.X, k.S0, k.C2);
    SolverState scratch;
    const double on_curve = plain_search<M>(c, k.t, k.S0 / 2, k.S0, scratch, nullptr).SNEW;
    // Mostly scattered; some measurements on the root itself or a few doubles off it, where
    // the search starts inside the rounding zone and FY1 may round to zero.
    k.measured = n % 10 == 0 ? on_curve
                 : n % 10 == 1 ? std::nextafter(on_curve, n % 20 == 1 ? INFINITY : 0.0)
                               : on_curve * (1 + 0.05 * (unit(rng) - 0.5));
    expect_same(model, k, plain_st, fast_st, pe, fe);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_LE(static_cast<double>(fe) / count, MOST_PER_OBSERVATION.at(model.name)) << model.name;
  EXPECT_LT(fe, pe / 2) << model.name;
}

TEST(FastSearch, SameResultAsPlainOnOrdinaryFits) {
  for_each_zero_function([](const auto& model) { realistic_sweep(model); });
}

// The open cases of the plain search, each at its boundary.
TEST(FastSearch, OpenCasesEndAsThePlainSearchDoes) {
  struct Row {
    const char* what;
    Case k;
  };
  const Row rows[] = {
      {"t = 0, measured S0", {{5, 0.5, 0.2}, 100, 10, 0, 100}},
      {"t = 0, measured below S0", {{5, 0.5, 0.2}, 100, 10, 0, 40}},
      {"t < 0: root above S0", {{5, 0.5, 0.2}, 100, 10, -3, 120}},
      {"zero rate: root at S0", {{5, 0.5, 0}, 100, 10, 7, 60}},
      {"substrate used up", {{0, 0.5, 0.2}, 100, 10, 500, 60}},
      {"zero yield", {{5, 0, 0.2}, 100, 10, 7, 60}},
      {"measured above S0", {{5, 0.5, 0.2}, 100, 10, 7, 150}},
      {"measured <= 0", {{5, 0.5, 0.2}, 100, 10, 7, -1}},
      {"measured beyond the biomass limit", {{5, 0.5, 0.2}, 100, 10, 7, 125}},
      {"no substrate", {{5, 0.5, 0.2}, 0, 10, 7, 60}},
      {"huge concentrations", {{5, 0.5, 0.2}, 1e30, 1e29, 7, 1e29}},
      {"non-convergence bracket", {{1e-3, 1e-3, 1e-3}, 1e25, 1e25, 1e3, 3e24}},
      {"negative inhibitor", {{20, 30, 5}, 100, -50, 7, 60}},
      // The root estimate lands far below the true root: S1 halves past it, and the halved
      // S1 decided above the root lie inside the bracket, below every midpoint.
      {"estimate far below the root",
       {{0.049803841736775496, 0.088008871739940403, 0.25170801763975342}, 0.0016289983650451556,
        4.2351084985303972e-23, 8192, 208.20037951401264}},
  };
  long pe = 0, fe = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SolverState ps, fs;
    for_each_zero_function([&](const auto& model) { expect_same(model, row.k, ps, fs, pe, fe); });
  }
}

// Substrate used up long before t (a rate raised a thousandfold, as far up a confidence
// interval): the root lies far below S1_FLOOR, and S1's halvings from the measurement down
// to there are decided from a few evaluations (the plain search makes about 240).
TEST(FastSearch, UsedUpSubstrateTakesFewEvaluations) {
  for_each_zero_function([](const auto& model) {
    using M = typename std::decay_t<decltype(model)>::Zero;
    Case k;
    k.S0 = 100;
    k.C2 = 10;
    k.t = 10;
    k.measured = 50;
    k.X = std::is_base_of_v<EnzymeModel, M> ? (M::NP == 2 ? Vector{30, 5000} : Vector{20, 30, 5000})
                                            : Vector{5, 0.5, 200};
    SolverState ps, fs, scratch;
    long pe = 0, fe = 0;
    expect_same(model, k, ps, fs, pe, fe);
    EXPECT_EQ(plain_search<M>(M::prepare(k.X, k.S0, k.C2), k.t, k.measured, k.S0, scratch, nullptr).SNEW, 0.0)
        << model.name;
    EXPECT_LE(fe, 8) << model.name << " (plain " << pe << ")";
  });
}

// A point beyond a certain one is decided without evaluation: the bound of FY's rounding
// error must hold, or the inference would be unsound. Checked against a twice-as-precise
// evaluation at points near the root of a VARSO and a QUERVAL case.
TEST(FastSearch, RoundingBoundCoversTheComputedZeroFunction) {
  auto check = [](auto model, const Vector& X, double S0, double C2, double t) {
    using M = decltype(model);
    const typename M::Coef c = M::prepare(X, S0, C2);
    SolverState st;
    const double root = plain_search<M>(c, t, S0 / 2, S0, st, nullptr).SNEW;
    for (int k = -200; k <= 200; ++k) {
      const double S = root + k * (root * 0x1p-50);
      long double exact;
      if constexpr (std::is_same_v<M, Varso>) {
        const long double XB = (long double)c.X0 + (long double)c.YLD * ((long double)c.S0 - S);
        exact = c.COEFA * std::log(XB / c.X0) - c.COEFB * std::log((long double)S / c.S0) -
                (long double)c.Umax * t;
      } else {
        exact = c.KM * std::log((long double)c.S0 / S) + c.F * ((long double)c.S0 - S) -
                (long double)c.VM * t;
      }
      const double err = std::fabs(static_cast<double>(M::FY(c, S, t) - exact));
      ASSERT_LE(err, M::rounding_bound(c, S, S, t)) << "S=" << S;
    }
  };
  check(Varso{}, {5, 0.5, 0.2}, 100, 10, 6.669212790196697);
  check(Varso{}, {0.01, 0.01, 0.2}, 100, 1000, 0.001);
  check(Querval{}, {20, 30, 5}, 100, 10, 19.158883083359672);
  check(Querval{}, {20, 3000, 0.5}, 1e4, 10, 300);
}

}  // namespace
}  // namespace kin
