#pragma once
// Ordinary fits of each model and observation tables over their curves, shared by the
// benchmarks.

#include "kinetics/objective/state.hpp"
#include "kinetics/objective/root_search.hpp"
#include "kinetics/laws/enzyme.hpp"
#include "kinetics/laws/growth.hpp"

namespace kin {

// Parameters and initial conditions of an ordinary fit of each model, with S0 = 100.
template <class M> struct Typical;
template <> struct Typical<Varso> { static constexpr Vector X{5, 0.5, 0.2}; static constexpr double C2 = 10; };
template <> struct Typical<Brelkan> { static constexpr Vector X{0.2, 0.5, 0.2}; static constexpr double C2 = 10; };
template <> struct Typical<Querval> { static constexpr Vector X{20, 30, 5}; static constexpr double C2 = 10; };
template <> struct Typical<Fadriel> { static constexpr Vector X{20, 30, 5}; static constexpr double C2 = 10; };
template <> struct Typical<Pivraxen> { static constexpr Vector X{30, 200, 5}; static constexpr double C2 = 0; };
template <> struct Typical<Solkar> { static constexpr Vector X{30, 5}; static constexpr double C2 = 0; };

constexpr double S0 = 100;

// The data of NOBS observations over the model's curve down to about 20% of S0, the
// measurements 1% off the model alternately up and down.
template <class M>
FitData curve_state(int nobs) {
  FitData fs;
  fs.S0 = S0;
  fs.C2 = Typical<M>::C2;
  fs.NOBS = nobs;
  fs.NVAR = 2;
  const auto c = M::prepare(Typical<M>::X, S0, fs.C2);
  double tend = 1;
  SolverState st;
  while (plain_search<M>(c, tend, S0, S0, st, nullptr).SNEW > 0.2 * S0) tend *= 1.25;
  for (int I = 0; I < nobs; ++I) {
    const double t = tend * (I + 1) / nobs;
    fs.DATA[I][0] = t;
    fs.DATA[I][1] = plain_search<M>(c, t, S0 / 2, S0, st, nullptr).SNEW * (I % 2 ? 1.01 : 0.99);
  }
  return fs;
}

}  // namespace kin
