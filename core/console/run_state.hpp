#pragma once
// The state of one program run, owned by its main routine: the settings the data file
// and the menu hold, the fit's data and the search's result. The objective's working
// storage belongs to the run's objective (RunObjective), not to the run.

#include <array>
#include <string>

#include "core/fit/simplex.hpp"
#include "core/model/state.hpp"

namespace kin {

struct Variant;

struct RunState {
  explicit RunState(const Variant& v) : variant(v) {}
  const Variant& variant;

  FitData fit;  // S0, X0 or CI, DATA, NOBS, NVAR, weighting
  Vector X{};
  std::array<int, MAXPAR> IFLAG{};  // 1: the parameter is held fixed (a negative guess)
  int NP = 0;
  double TFAC = 1.0;
  char DEBUG = 'N';
  // Debug output: the root-search traces, the trial vertices, the interval and F-table lines.
  bool debug = false;
  char WEIGHT = 'N';
  char TUNIT = ' ';
  std::array<double, 3> GUESS{};  // the initial guesses as typed, for the report

  SimplexResult search;  // the best vertex and its value after the search

  std::array<bool, MAXPAR> fixed() const {
    std::array<bool, MAXPAR> f{};
    for (int J = 0; J < MAXPAR; ++J) f[J] = IFLAG[J] == 1;
    return f;
  }
};

}  // namespace kin
