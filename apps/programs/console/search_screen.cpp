/*
 * Puts the running fit on the screen and connects the program's model to the search. RunObjective
 * evaluates the model on its own working storage and hands out a trace only with debug output on,
 * while ScreenSearch receives the simplex's events and asks for the scale. A failed evaluation is
 * returned as a status through operator(), but ends the run through value().
 */
#include "console/search_screen.hpp"

#include <vector>

#include "console/pause.hpp"
#include "console/variant.hpp"
#include "kinetics/records/failure.hpp"
#include "console/keyboard.hpp"
#include "kinetics/records/units.hpp"

namespace kin {

// The item count must match the format: five with FY2, four without. Format and flag both come
// from the variant's model entry, so they change together.
void ScreenRootTrace::bracket_line(int ITER, double S1, double S2, double FY2) {
  if (with_fy2_)
    write(screen_, bracket_format_, {I_, ITER, S1, S2, FY2});
  else
    write(screen_, bracket_format_, {I_, ITER, S1, S2});
}

void ScreenRootTrace::result_line(double FYNEW, double SNEW, double CHCK) {
  write(screen_, "(1X,'ZERO= ',G12.4,' NEW S= ',G12.4,' CHCK = ',G12.4)", {FYNEW, SNEW, CHCK});
}

// The pause comes first because stop_run does not return.
void stop_non_convergence(Console& con) {
  pause(con, "(' NON CONVERGENCE --> STOP!')");
  stop_run(EXIT_NO_REPORT);
}

// The variant and the data are kept by reference and must outlive the objective. The trace is
// built even without debug output; trace() then returns nullptr.
RunObjective::RunObjective(const Variant& variant, const FitData& data, bool debug, Console& con)
    : variant_(variant), data_(data), debug_(debug), con_(con), trace_(con.screen, variant.file.model.trace_format, variant.file.model.trace_fy2) {}

Evaluation RunObjective::operator()(Vector& X) {
  return variant_.file.model.error(X, data_, work_, trace());
}

double RunObjective::value(Vector& X) {
  const Evaluation e = (*this)(X);
  if (!e.status.ok()) stop_non_convergence(con_);
  return e.value;
}

namespace {

// Only the first NP entries are in use; the vector itself has a fixed size.
std::vector<Item> values_of(int NP, const Vector& v) {
  std::vector<Item> items;
  for (int J = 0; J < NP; ++J) items.emplace_back(v[J]);
  return items;
}

}  // namespace

void ScreenSearch::initial_simplex(int NP, const Vector* vertices, const double* values) {
  write(con_.screen, "(/,1X,' INITIAL SIMPLEX')");
  // A simplex in NP dimensions has NP + 1 vertices, hence the <=. With NP = 3 the lines are
  // numbered 1 to 4, each with its error and three parameters.
  for (int I = 0; I <= NP; ++I) {
    std::vector<Item> items{I + 1, values[I]};
    for (int J = 0; J < NP; ++J) items.emplace_back(vertices[I][J]);
    write(con_.screen, "(3X,' VERTEX',I2,' ERROR AND PARAMETERS ',5F8.3)", items);
  }
}

void ScreenSearch::iteration(int evaluations, int simplexes, int NP, const Vector& best, double value) {
  write(con_.screen, "(/,1X,' AFTER ',I3,'   ERROR EVALUATIONS AND ',I3,' SIMPLEXES')", {evaluations, simplexes});
  write(con_.screen, "(1X,'   PARAMETER ESTIMATES: ',5G12.4)", values_of(NP, best));
  write(con_.screen, "(1X,'   ERROR FUNCTION: ',G12.4)", {value});
}

// Only the message: the run is ended by the caller of simplex, which checks for EvaluationLimit.
void ScreenSearch::limit_exceeded() {
  write(con_.screen, "(2/,1X,'   *****EXECUTION TERMINATED; MAXCNT EXCEEDED***')");
}

void ScreenSearch::spread(double tolerance_pct, double spread_pct) {
  write(con_.screen, "(/,1X,'   THE TOLERANCE = ',F6.2,'%',' AND THE CURRENT ERR= ',F6.2)",
        {tolerance_pct, spread_pct});
}

void ScreenSearch::trial(TrialKind kind, int NP, double value, const Vector& x) {
  if (!debug_) return;
  const char* format = kind == TrialKind::Reflection  ? "(/,1X,'     REFLECTION VERTEX ',3F10.5)"
                       : kind == TrialKind::Expansion ? "(/,1X,'      EXPANSION VERTEX ',3F10.5)"
                                                      : "(/,1X,'      CONTRACTION VERTEX ',3F10.5)";
  // The error value goes first, ahead of the parameters.
  std::vector<Item> items{value};
  for (int J = 0; J < NP; ++J) items.emplace_back(x[J]);
  write(con_.screen, format, items);
}

void ScreenSearch::converged(int NP, const Vector& best) {
  write(con_.screen, "(2/,1X,' ===> ERROR CRITERION SATISFIED')");
  // The same record as in the report, so both show the estimates alike.
  write(con_.screen, optimized_format(variant_).c_str(), values_of(NP, best));
}

// The suggested scale is ignored: the typed number goes back to the simplex unchecked, and its
// sign and zero have the meaning the prompt gives.
double ScreenSearch::scale(double) {
  write(con_.screen, "(/,1X,' ENTER SCALE (<0 EXPANDS, >0 SHRINKS, 0=STOP): ')");
  return con_.keyboard.read_real();
}

}  // namespace kin
