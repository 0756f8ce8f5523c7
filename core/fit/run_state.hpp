#pragma once
// The state of one run, owned by the main routine for the whole run and passed by
// reference to every routine it calls.

#include <array>
#include <string>

#include "core/model/state.hpp"
#include "core/stats/festim.hpp"

namespace kin {

struct Variant;

struct RunState {
  explicit RunState(const Variant& v) : variant(v) {}
  const Variant& variant;

  FitState fit;  // S0, X0 or CI, DATA, NOBS, NVAR, NCOUNT, RES, U, W, CALC, IDEBUG, weighting
  Vector X{};
  std::array<int, MAXPAR> IFLAG{};
  int NP = 0;
  int IWT = 0;
  double ER = 1.0;
  int NSIMP = 1;
  double RATE = 0.0;
  double TFAC = 1.0;
  char DEBUG = 'N';
  char WEIGHT = 'N';
  char TUNIT = ' ';
  std::string TLABEL;
  std::array<double, 3> GUESS{};  // the initial guesses as typed, for the report

  // Simplex search: vertices, their values, centroid and trial point.
  std::array<Vector, MAXPAR> P{};
  Vector E{};
  Vector XC{};
  Vector XR{};
  int LO = 0;  // 0-based index of the best vertex after the search

  FestimState festim;  // FESTIM's interpolation weights, kept between calls
};

// The objective at a vector, with the run's other arguments.
double evaluate(RunState& run, Vector& X, Console& con);

}  // namespace kin
