#pragma once
// The input data file of one program: its name, the layout of its records and the
// objective the program fits to it, and the values a file holds.

#include <array>

#include "kinetics/objective/objective.hpp"
#include "kinetics/objective/state.hpp"

namespace kin {

struct DataFileLayout {
  const char* program;      // "VARSO"
  const char* file_name;    // the input data file, "VARSIN.DAT"
  const char* report_name;  // the report file, "VARSOUT.DAT"
  int NP;                   // parameters, whatever the settings record says
  std::array<const char*, 3> parameters;  // their names, in the file's order ("KS", "YLD", "Umax")
  const char* second_value;  // the initial value after S0: "X0", "CI", or nullptr for none
  bool letters_swapped;      // the settings record holds WEIGHT in column 17, TUNIT in 18
  const char* obs_format;    // record format of the observation records
  int obs_width;             // width of one observation field
  int obs_decimals;          // implied decimals of an observation field
  bool weight_letter_is_b;   // the weighting answer is B(isquare) or N(one), not Y or N
  ModelOps model;            // the program's objective: its zero function, slopes and trace

  bool has_c2() const { return second_value != nullptr; }
};

// What an input data file holds. Times are in the file's unit (TUNIT).
struct DataSet {
  int NOBS = 0;
  int NP = 0;  // as the settings record says; the programs replace it by their own
  int NVAR = 0;
  char TUNIT = ' ';   // time-unit letter
  char WEIGHT = ' ';  // weighting answer
  double S0 = 0.0;
  double C2 = 0.0;  // X0 or CI; 0 for a layout without one
  Vector X{};       // the initial guesses; a negative one holds its parameter fixed
  Table DATA{};     // DATA[I][J]: observation I+1, column J+1 (time, concentration, ...)
};

}  // namespace kin
