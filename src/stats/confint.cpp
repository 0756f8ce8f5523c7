#include "kinetics/stats/confint.hpp"

#include <cmath>
#include <vector>

#include "kinetics/records/units.hpp"
#include "kinetics/stats/festim.hpp"
#include "kinetics/stats/lanes.hpp"

namespace kin {
namespace {

constexpr const char* T1 = "(1X,'X(',I1,')= ',G10.4,' R(I)= ',G10.4,' RSS= ',G10.4,'  RSSCRIT= ',G10.4)";
// Steps a search goes one at a time before it evaluates ahead.
constexpr long SPECULATE_AFTER = 1000;

constexpr const char* T2 = "(5X,'X(',I1,')= ',G10.4,' R(I)= ',G10.4,' RSS= ',G10.4,'  RSSCRIT= ',G10.4)";

class Intervals {
 public:
  Intervals(const IntervalFit& fit, const std::function<Evaluation(Vector&)>& f, FestimState& festim,
            OutUnit& report, OutUnit& screen, const ConfintOptions& options)
      : fit_(fit),
        X_(fit.X),
        f_(f),
        festim_(festim),
        report_(report),
        screen_(screen),
        guard_(options.guard),
        lanes_(options.lanes) {}

  // The status of the evaluation that ended the section early, or ok.
  const ObjectiveStatus& status() const { return status_; }

  // The section; it ends at the first evaluation without a value (status() says which).
  void run() {
    const int NP = fit_.NP;
    int NFREE = 0;
    for (int I = 0; I < NP; ++I)
      if (!fit_.fixed[I]) ++NFREE;
    if (NFREE == 0) return;
    if (!evaluate(X_)) return;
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
      bool upper_found = true, lower_found = true;
      if (!perfect) {
        upper_found = upper(I, XU);
        if (ended()) return;
        lower_found = lower(I, XL);
        if (ended()) return;
      }  // a perfect fit: any change raises the RSS above 0, the interval is the point itself
      // A bound at or below zero bounds nothing above the best fit: shown as not found too.
      const bool upper_shown = upper_found && XU[I] > 0.0;
      if (!lower_found) {
        // Only the guard ends a downward search without a bound.
        if (upper_shown)
          write(report_, "(1X,'     X(',I1,')   ',G12.4,'     ','NO CONVERGENCE','  ',G12.4)",
                {I + 1, X_[I], XU[I]});
        else
          write(report_, "(1X,'     X(',I1,')   ',G12.4,'     ','NO CONVERGENCE','  ','NO CONVERGENCE')",
                {I + 1, X_[I]});
      } else if (upper_shown) {
        write(report_, "(1X,'     X(',I1,')   ',G12.4,'     ',G12.4,'    ',G12.4)", {I + 1, X_[I], XL[I], XU[I]});
      } else {
        write(report_, "(1X,'     X(',I1,')   ',G12.4,'     ',G12.4,'    ','NO CONVERGENCE')",
              {I + 1, X_[I], XL[I]});
      }
    }
  }

 private:
  // RSS_ from the objective at X; false, with the status kept, when it gives no value.
  bool evaluate(Vector& X) {
    const Evaluation e = f_(X);
    if (!e.status.ok()) {
      status_ = e.status;
      return false;
    }
    RSS_ = e.value;
    return true;
  }
  bool ended() const { return !status_.ok(); }

  void trace(const char* format, int I, double trial) {
    if (fit_.IDEBUG == 1) write(screen_, format, {I + 1, X_[I], trial, RSS_, RSSCRIT_});
  }

  // One of the three searches that move their parameter by a fixed step: step after step
  // until `check` gives a nonzero outcome for an objective value, which it returns, or
  // ENDED at an evaluation without a value.
  // `check(RSS, n)` judges the value of the n-th step, `check.accept(RSS)` takes a value
  // judged 0. A search that has gone SPECULATE_AFTER steps evaluates its next trials side
  // by side when lanes are given and no trace is written (see ahead).
  template <class Step, class Check>
  int search(int I, Vector& V, const char* format, Step step, Check& check) {
    long n = 0;
    bool ahead = lanes_ != nullptr && lanes_->threads() > 1 && fit_.IDEBUG != 1;
    while (true) {
      if (ahead && n >= SPECULATE_AFTER) ahead = this->ahead(I, V, step, check, n);
      trace(format, I, V[I]);
      V[I] = step(V[I]);
      if (!evaluate(V)) return ENDED;
      ++n;
      if (const int outcome = check(RSS_, n)) return outcome;
      check.accept(RSS_);
    }
  }

  // The steps of a search evaluated ahead in batches, the results taken in order as the
  // search would take them, up to the first that ends it, which is left to the search
  // itself together with everything after it: the search's own next step then evaluates it
  // again, on its own storage, and ends. The steps taken here count in NCOUNT as the search
  // would count them, and the working arrays are left as after the last of them. Trial
  // values below zero end the evaluation ahead, since the objective reflects them in V and
  // the path is then no longer known in advance. Returns false: the search goes on one
  // step at a time.
  template <class Step, class Check>
  bool ahead(int I, Vector& V, Step step, Check& check, long& n) {
    for (int J = 0; J < fit_.NP; ++J)
      if (V[J] < 0) return false;
    const int batch = AHEAD_PER_THREAD * lanes_->threads();
    std::vector<Vector> trials(static_cast<std::size_t>(batch));
    std::vector<Evaluation> results(static_cast<std::size_t>(batch));
    long taken = 0;
    while (true) {
      int b = 0;
      for (double v = V[I]; b < batch; ++b) {
        v = step(v);
        if (v < 0) break;
        trials[b] = V;
        trials[b][I] = v;
      }
      if (b > 0) lanes_->evaluate(trials.data(), b, results.data());
      int c = 0;
      for (; c < b; ++c) {
        const Evaluation& e = results[c];
        if (!e.status.ok() || check(e.value, n + 1) != 0) break;
        check.accept(e.value);
        ++n;
      }
      lanes_->adopt(c);
      taken += c;
      if (c > 0) {
        V = trials[c - 1];
        RSS_ = results[c - 1].value;
      }
      if (c < batch) break;
    }
    if (taken > 0) lanes_->settle(V);
    return false;
  }

  // The upward coarse search's tests: the stall between two steps, the guard, the crossing.
  enum { GO = 0, CROSSED, STALLED, GUARDED, FOUND, ENDED };
  struct Coarse {
    const double& RSSCRIT;
    long guard;
    bool first = true;
    double RSSOLD = 0;
    int operator()(double RSS, long n) const {
      if (!first && std::fabs(100 * ((RSSOLD - RSS) / RSS)) < STALL_PCT) return STALLED;
      if (RSS < RSSCRIT && n >= guard) return GUARDED;
      return RSS < RSSCRIT ? GO : CROSSED;
    }
    void accept(double RSS) {
      first = false;
      RSSOLD = RSS;
    }
  };
  // The fine searches back: the first trial at or below the critical RSS, or the guard.
  struct Fine {
    const double& RSSCRIT;
    long guard;
    int operator()(double RSS, long n) const {
      if (RSS > RSSCRIT) return n >= guard ? GUARDED : GO;
      return FOUND;
    }
    void accept(double) {}
  };

  // Upper bound: tenths upwards until the critical RSS is reached or the objective stalls,
  // then hundredths back down to the first trial at or below it. False when the search
  // found no bound: it stalled or met the guard (or ended: see ended()).
  bool upper(int I, Vector& XU) {
    const double x = X_[I];
    Coarse coarse{RSSCRIT_, guard_};
    if (search(I, XU, T1, [x](double v) { return v + COARSE_STEP * x; }, coarse) != CROSSED) return false;
    Fine fine{RSSCRIT_, guard_};
    return search(I, XU, T2, [x](double v) { return v - FINE_STEP * x; }, fine) != GUARDED;
  }

  // Lower bound: tenths downwards, hundredths near zero, then hundredths back up. False
  // when the guard ended the search back up without a bound (or it ended: see ended()).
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
      if (!evaluate(XL)) return false;
    } while (RSS_ < RSSCRIT_);
    Fine fine{RSSCRIT_, guard_};
    return search(I, XL, T2, [x](double v) { return v + FINE_STEP * x; }, fine) != GUARDED;
  }

  const IntervalFit& fit_;
  Vector X_;
  const std::function<Evaluation(Vector&)>& f_;
  FestimState& festim_;
  OutUnit& report_;
  OutUnit& screen_;
  const long guard_;
  ObjectiveLanes* const lanes_;
  double RSS_ = 0;
  double RSSCRIT_ = 0;
  ObjectiveStatus status_;
};

}  // namespace

ObjectiveStatus CONFINT(const IntervalFit& fit, const std::function<Evaluation(Vector&)>& f, FestimState& festim,
                        OutUnit& report, OutUnit& screen, const ConfintOptions& options) {
  Intervals intervals(fit, f, festim, report, screen, options);
  intervals.run();
  return intervals.status();
}

}  // namespace kin
