#include "core/stats/confint.hpp"

#include <cmath>

#include "core/records/units.hpp"
#include "core/stats/festim.hpp"

namespace kin {
namespace {

constexpr const char* T1 = "(1X,'X(',I1,')= ',G10.4,' R(I)= ',G10.4,' RSS= ',G10.4,'  RSSCRIT= ',G10.4)";
constexpr const char* T2 = "(5X,'X(',I1,')= ',G10.4,' R(I)= ',G10.4,' RSS= ',G10.4,'  RSSCRIT= ',G10.4)";

// Thrown by an evaluation without a value: the search ends there.
struct NoValue {
  ObjectiveStatus status;
};

class Intervals {
 public:
  Intervals(const IntervalFit& fit, const std::function<Evaluation(Vector&)>& f, FestimState& festim,
            OutUnit& report, OutUnit& screen, long guard)
      : fit_(fit), X_(fit.X), f_(f), festim_(festim), report_(report), screen_(screen), guard_(guard) {}

  void run() {
    const int NP = fit_.NP;
    int NFREE = 0;
    for (int I = 0; I < NP; ++I)
      if (!fit_.fixed[I]) ++NFREE;
    if (NFREE == 0) return;
    RSS_ = evaluate(X_);
    const int NOBS = fit_.NOBS;
    if (NOBS <= NFREE) {
      // The F test needs more observations than estimated parameters.
      write(report_, "(1X,'NO CONFIDENCE INTERVALS: NOBS= ',I3,' IS NOT GREATER THAN NP= ',I3)", {NOBS, NFREE});
      return;
    }
    const double FSTAT = FESTIM(NOBS, NFREE, fit_.IDEBUG, festim_, screen_);
    RSSCRIT_ = (1 + (static_cast<double>(NFREE) / (static_cast<double>(NOBS) - NFREE)) * FSTAT) * RSS_;
    write(report_, "(1X,'THE F STATISTIC FOR NP= ',I3,' NOBS= ',I3,' IS: ',G8.3,/,1X,'THE CRITICAL RSS IS: ',G10.4)",
          {NFREE, NOBS, FSTAT, RSSCRIT_});
    write(report_,
          "(2/,1X,'THE 95% CONFIDENCE INTERVALS ARE:',2/,1X,'   PARAMETER   BEST FIT        FROM             TO',/,"
          "1X,'   ---------   ---------     ----------     ----------')");
    const bool perfect = RSS_ == 0;
    for (int I = 0; I < NP; ++I) {
      Vector XU = X_, XL = X_;
      if (fit_.fixed[I]) continue;
      bool lower_found = true;
      if (!perfect) {
        upper(I, XU);
        lower_found = lower(I, XL);
      }  // a perfect fit: any change raises the RSS above 0, the interval is the point itself
      if (!lower_found) {
        // Only the guard ends a downward search without a bound.
        if (XU[I] > 0.0)
          write(report_, "(1X,'     X(',I1,')   ',G12.4,'     ','NO CONVERGENCE','  ',G12.4)",
                {I + 1, X_[I], XU[I]});
        else
          write(report_, "(1X,'     X(',I1,')   ',G12.4,'     ','NO CONVERGENCE','  ','NO CONVERGENCE')",
                {I + 1, X_[I]});
      } else if (XU[I] > 0.0) {
        write(report_, "(1X,'     X(',I1,')   ',G12.4,'     ',G12.4,'    ',G12.4)", {I + 1, X_[I], XL[I], XU[I]});
      } else {
        write(report_, "(1X,'     X(',I1,')   ',G12.4,'     ',G12.4,'    ','NO CONVERGENCE')",
              {I + 1, X_[I], XL[I]});
      }
    }
  }

 private:
  double evaluate(Vector& X) {
    const Evaluation e = f_(X);
    if (!e.status.ok()) throw NoValue{e.status};
    return e.value;
  }

  void trace(const char* format, int I, double trial) {
    if (fit_.IDEBUG == 1) write(screen_, format, {I + 1, X_[I], trial, RSS_, RSSCRIT_});
  }

  // Upper bound: tenths upwards until the critical RSS is reached or the objective stalls,
  // then hundredths back down to the first trial at or below it.
  void upper(int I, Vector& XU) {
    const double x = X_[I];
    double RSSOLD = 0;
    bool first = true;
    long evaluations = 0;
    do {
      trace(T1, I, XU[I]);
      XU[I] = XU[I] + COARSE_STEP * x;
      RSS_ = evaluate(XU);
      ++evaluations;
      if (first) {
        first = false;
      } else {
        const double PCHG = 100 * ((RSSOLD - RSS_) / RSS_);
        if (std::fabs(PCHG) < STALL_PCT) {
          XU[I] = -1.0;  // the mark of a failed upper search
          return;
        }
      }
      if (RSS_ < RSSCRIT_ && evaluations >= guard_) {
        XU[I] = -1.0;
        return;
      }
      RSSOLD = RSS_;
    } while (RSS_ < RSSCRIT_);
    evaluations = 0;
    do {
      trace(T2, I, XU[I]);
      XU[I] = XU[I] - FINE_STEP * x;
      RSS_ = evaluate(XU);
      if (RSS_ > RSSCRIT_ && ++evaluations >= guard_) {
        XU[I] = -1.0;
        return;
      }
    } while (RSS_ > RSSCRIT_);
  }

  // Lower bound: tenths downwards, hundredths near zero, then hundredths back up. False
  // when the guard ended the search back up without a bound.
  bool lower(int I, Vector& XL) {
    const double x = X_[I];
    if (x == 0.0) {
      XL[I] = 0.0;  // every step would be zero: the bound is the floor itself
      return true;
    }
    // No guard is needed here: every step moves XL towards the floor by a tenth or a
    // hundredth of x, or ends the search.
    do {
      trace(T1, I, XL[I]);
      const double before = XL[I];
      XL[I] = XL[I] - COARSE_STEP * x;
      if (XL[I] < 0) {
        XL[I] = XL[I] + COARSE_STEP * x;
        XL[I] = XL[I] - FINE_STEP * x;
      }
      // Below zero ends at the floor, and so does a step too small to move XL at all (a
      // best-fit value so tiny that its tenth rounds to 0): the search could never end.
      if (XL[I] < 0 || XL[I] == before) {
        XL[I] = 0.0;
        return true;
      }
      RSS_ = evaluate(XL);
    } while (RSS_ < RSSCRIT_);
    long evaluations = 0;
    do {
      trace(T2, I, XL[I]);
      XL[I] = XL[I] + FINE_STEP * x;
      RSS_ = evaluate(XL);
      if (RSS_ > RSSCRIT_ && ++evaluations >= guard_) return false;
    } while (RSS_ > RSSCRIT_);
    return true;
  }

  const IntervalFit& fit_;
  Vector X_;
  const std::function<Evaluation(Vector&)>& f_;
  FestimState& festim_;
  OutUnit& report_;
  OutUnit& screen_;
  const long guard_;
  double RSS_ = 0;
  double RSSCRIT_ = 0;
};

}  // namespace

ObjectiveStatus CONFINT(const IntervalFit& fit, const std::function<Evaluation(Vector&)>& f, FestimState& festim,
                        OutUnit& report, OutUnit& screen, const ConfintOptions& options) {
  try {
    Intervals(fit, f, festim, report, screen, options.guard).run();
  } catch (const NoValue& e) {
    return e.status;
  }
  return {};
}

}  // namespace kin
