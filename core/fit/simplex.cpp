#include "core/fit/simplex.hpp"

#include <cmath>
#include <vector>

#include "core/console/variant.hpp"
#include "core/records/failure.hpp"
#include "core/records/keyboard.hpp"
#include "core/records/units.hpp"

namespace kin {

double evaluate(RunState& run, Vector& X, Console& con) { return run.variant.model.error(X, run.fit, con); }

double relative_spread(double elo, double ehi) {
  if (elo == 0) return ehi == 0 ? 0.0 : INFINITY;
  const double spread = std::fabs(elo - ehi) / elo;
  // Values beyond the range give no measure: never converged, and asterisks on the line.
  return std::isnan(spread) ? INFINITY : spread;
}

namespace {

class Search {
 public:
  Search(RunState& run, Console& con) : r_(run), con_(con), NP_(run.NP), NV_(run.NP + 1) {}

  SearchEnd run() {
    initial_simplex();
    while (true) {
      evaluate_all();
      order();
      // The iteration cycle; it leaves only through convergence or the scale dialogue.
      while (true) {
        head();
        if (converged()) {
          write(con_.screen, "(2/,1X,' ===> ERROR CRITERION SATISFIED')");
          write_optimized();
          r_.LO = LO_;
          return SearchEnd::Converged;
        }
        Step next = reflect();
        if (next == Step::Dialogue) {
          if (!rescale()) {
            r_.LO = LO_;
            return SearchEnd::StoppedByUser;
          }
          break;  // evaluate all vertices again
        }
        if (next == Step::Order) order();
      }
    }
  }

 private:
  enum class Step { Head, Order, Dialogue };

  double eval(Vector& X) { return evaluate(r_, X, con_); }

  void write_vector(const char* format, double value, const Vector& v) {
    std::vector<Item> items{value};
    for (int J = 0; J < NP_; ++J) items.emplace_back(v[J]);
    write(con_.screen, format, items);
  }

  void write_optimized() {
    std::vector<Item> items;
    for (int J = 0; J < NP_; ++J) items.emplace_back(r_.P[LO_][J]);
    write(con_.screen, r_.variant.optimized_format, items);
  }

  void initial_simplex() {
    Vector& X = r_.X;
    for (int J = 0; J < NP_; ++J) r_.P[0][J] = X[J];
    for (int I = 1; I < NV_; ++I) {
      for (int J = 0; J < NP_; ++J) r_.P[I][J] = X[J];
      const int K = I - 1;
      r_.P[I][K] = STEP_FACTOR * X[K];
      if (r_.IFLAG[K] == 1) r_.P[I][K] = X[K];
      if (std::fabs(X[K]) < ZERO_THRESHOLD) r_.P[I][K] = ZERO_STEP;
    }
  }

  void evaluate_all() {
    LO_ = 0;
    HI_ = 0;
    for (int I = 0; I < NV_; ++I) {
      for (int J = 0; J < NP_; ++J) r_.X[J] = r_.P[I][J];
      r_.E[I] = eval(r_.X);
      if (r_.E[I] < r_.E[LO_]) LO_ = I;
      if (r_.E[I] > r_.E[HI_]) HI_ = I;
    }
    write(con_.screen, "(/,1X,' INITIAL SIMPLEX')");
    for (int I = 0; I < NV_; ++I) {
      std::vector<Item> items{I + 1, r_.E[I]};
      for (int J = 0; J < NP_; ++J) items.emplace_back(r_.P[I][J]);
      write(con_.screen, "(3X,' VERTEX',I2,' ERROR AND PARAMETERS ',5F8.3)", items);
    }
  }

  void order() {
    NH_ = LO_;
    for (int I = 0; I < NV_; ++I)
      if (I != HI_ && r_.E[I] >= r_.E[NH_]) NH_ = I;
    for (int J = 0; J < NP_; ++J) {
      double sum = -r_.P[HI_][J];
      for (int I = 0; I < NV_; ++I) sum += r_.P[I][J];
      r_.XC[J] = sum / NP_;
    }
  }

  void head() {
    write(con_.screen, "(/,1X,' AFTER ',I3,'   ERROR EVALUATIONS AND ',I3,' SIMPLEXES')",
          {r_.fit.NCOUNT, r_.NSIMP});
    std::vector<Item> items;
    for (int J = 0; J < NP_; ++J) items.emplace_back(r_.P[LO_][J]);
    write(con_.screen, "(1X,'   PARAMETER ESTIMATES: ',5G12.4)", items);
    write(con_.screen, "(1X,'   ERROR FUNCTION: ',G12.4)", {r_.E[LO_]});
    if (r_.fit.NCOUNT > MAXCNT) {
      write(con_.screen, "(2/,1X,'   *****EXECUTION TERMINATED; MAXCNT EXCEEDED***')");
      stop_run(EXIT_NO_REPORT);
    }
    const double ERR = 100 * relative_spread(r_.E[LO_], r_.E[HI_]);
    write(con_.screen, "(/,1X,'   THE TOLERANCE = ',F6.2,'%',' AND THE CURRENT ERR= ',F6.2)", {TOL * 100, ERR});
  }

  bool converged() const {
    return TOL > relative_spread(r_.E[LO_], r_.E[HI_]) || r_.ER < ABS_FLOOR;
  }

  Step reflect() {
    for (int J = 0; J < NP_; ++J) r_.XR[J] = REFLECT_C * r_.XC[J] - REFLECT_H * r_.P[HI_][J];
    r_.ER = eval(r_.XR);
    if (r_.fit.IDEBUG > 0) write_vector("(/,1X,'     REFLECTION VERTEX ',3F10.5)", r_.ER, r_.XR);
    if (r_.ER < r_.E[LO_]) return expand();
    if (r_.ER >= r_.E[HI_]) return contract();
    return replace();
  }

  Step replace() {
    for (int J = 0; J < NP_; ++J) r_.P[HI_][J] = r_.XR[J];
    ++r_.NSIMP;
    r_.E[HI_] = r_.ER;
    if (r_.ER > r_.E[NH_]) return Step::Head;
    HI_ = NH_;
    return Step::Order;
  }

  Step expand() {
    LO_ = HI_;
    HI_ = NH_;
    Vector& X = r_.X;
    for (int J = 0; J < NP_; ++J) X[J] = EXPAND_R * r_.XR[J] - EXPAND_C * r_.XC[J];
    const double EE = eval(X);
    if (EE < r_.ER) {
      for (int J = 0; J < NP_; ++J) r_.P[LO_][J] = X[J];
      if (r_.fit.IDEBUG > 0) write_vector("(/,1X,'      EXPANSION VERTEX ',3F10.5)", EE, X);
      ++r_.NSIMP;
      r_.E[LO_] = EE;
    } else {
      for (int J = 0; J < NP_; ++J) r_.P[LO_][J] = r_.XR[J];
      ++r_.NSIMP;
      r_.E[LO_] = r_.ER;
    }
    return Step::Order;
  }

  Step contract() {
    for (int J = 0; J < NP_; ++J) r_.XR[J] = CONTRACT_C * r_.XC[J] + CONTRACT_H * r_.P[HI_][J];
    r_.ER = eval(r_.XR);
    if (r_.fit.IDEBUG > 0) write_vector("(/,1X,'      CONTRACTION VERTEX ',3F10.5)", r_.ER, r_.XR);
    if (r_.ER < r_.E[LO_]) return expand();
    if (r_.ER < r_.E[HI_]) return replace();
    return Step::Dialogue;
  }

  // Returns false when the user stops the search with a scale of 0.
  bool rescale() {
    write(con_.screen, "(/,1X,' ENTER SCALE (<0 EXPANDS, >0 SHRINKS, 0=STOP): ')");
    const double SCALE = con_.keyboard.read_real();
    if (SCALE == 0) return false;
    for (int I = 0; I < NV_; ++I)
      for (int J = 0; J < NP_; ++J) r_.P[I][J] = r_.P[I][J] + (r_.P[LO_][J] - r_.P[I][J]) * SCALE;
    return true;
  }

  RunState& r_;
  Console& con_;
  const int NP_;
  const int NV_;
  int LO_ = 0, HI_ = 0, NH_ = 0;
};

}  // namespace

SearchEnd simplex(RunState& run, Console& con) { return Search(run, con).run(); }

}  // namespace kin

