#pragma once
// The data the objective reads and the working storage it fills.

#include <array>

#include "kinetics/objective/constants.hpp"
#include "kinetics/objective/root_search_options.hpp"

namespace kin {

// Observation table: DATA[I][J] is observation I+1, column J+1 (time, concentration, ...).
using Table = std::array<std::array<double, MAXVAR>, MAXOBS>;
using Vector = std::array<double, MAXPAR>;
using ObsVector = std::array<double, MAXOBS>;

// Working values of the root search that outlive one observation and one call.
struct SolverState {
  double FY2 = 0.0;  // shown by the PIVRAXEN trace before it is first evaluated
};

// Root searches made by ERROR and their zero-function evaluations, over the thread: the
// measure of the search cost that the benchmarks and tests read. Evaluations made side by
// side for a search are added to the thread that asked for them.
struct SearchCounters {
  long searches = 0;
  long evaluations = 0;
};
inline SearchCounters& search_counters() {
  static thread_local SearchCounters counters;
  return counters;
}

// The observations and settings of a fit: what the objective reads besides the parameter
// vector. One evaluation never changes them.
struct FitData {
  double S0 = 0.0;
  double C2 = 0.0;  // X0 (growth models) or CI (inhibition models); unused otherwise
  Table DATA{};     // times in hours
  int NVAR = 0;
  int NOBS = 0;
  bool weighted = false;  // bisquare weights
  RootSearchOptions root;
  bool fast_search = true;  // the plain bisection is kept as the reference and for traces
};

// The objective's working storage: what each evaluation fills, and what carries over from
// one evaluation to the next (the root search's FY2, the model concentrations that start
// the next call's root estimates).
struct FitWork {
  int NCOUNT = 0;  // evaluations made
  ObsVector RES{};
  ObsVector U{};
  ObsVector W{};
  ObsVector CALC{};
  SolverState solver;
};

}  // namespace kin
