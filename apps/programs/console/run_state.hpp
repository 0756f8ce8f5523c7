#pragma once
// The state of one program run, owned by its main routine: the settings the data file
// and the menu hold, the fit's data taken from them and the search's result. The objective's working
// storage belongs to the run's objective (RunObjective), not to the run.

#include <array>
#include <string>

#include "kinetics/datafile/layout.hpp"
#include "kinetics/fit/simplex.hpp"
#include "kinetics/objective/state.hpp"

namespace kin {

struct Variant;

struct RunState {
  explicit RunState(const Variant& v) : variant(v) {}
  const Variant& variant;

  // What the data file and the menu hold: the counts, the letters, S0, X0 or CI, the
  // initial guesses as typed and the observations in the file's time unit.
  DataSet settings{.WEIGHT = 'N'};
  // The fit's data, taken from the settings when the menu ends: times in hours, weighting.
  FitData fit;
  Vector X{};  // the search's vector: the guesses, reflected, then the best vertex
  std::array<int, MAXPAR> IFLAG{};  // 1: the parameter is held fixed (a negative guess)
  double TFAC = 1.0;
  char DEBUG = 'N';
  // Debug output: the root-search traces, the trial vertices, the interval and F-table lines.
  bool debug = false;

  SimplexResult search;  // the best vertex and its value after the search

  std::array<bool, MAXPAR> fixed() const {
    std::array<bool, MAXPAR> f{};
    for (int J = 0; J < MAXPAR; ++J) f[J] = IFLAG[J] == 1;
    return f;
  }
};

}  // namespace kin
