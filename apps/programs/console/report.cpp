/*
 * Turns a finished search into the text of the report and puts that text in the report file as the
 * last step. write_report sets the order: settings, best parameters, regime note, confidence
 * intervals, residual table and, below 15 observations, the fitted curve. The parts append to one
 * buffer and share the objective's working storage, so the residual table evaluates the best
 * vertex again before it reads that storage. A failed root search on the way stops the run before
 * the commit.
 */
#include "console/report.hpp"

#include <vector>

#include "console/front.hpp"
#include "console/search_screen.hpp"
#include "console/variant.hpp"
#include "kinetics/records/file_io.hpp"
#include "kinetics/records/units.hpp"
#include "kinetics/stats/confint.hpp"
#include "kinetics/stats/lanes.hpp"
#include "kinetics/stats/twenty.hpp"

namespace kin {

// RATE is left as it was for Logarithmic and None, so the caller has to initialize it. "Much
// larger" means at least ten times throughout.
Regime SIMKIN(double S0, double X0, const Vector& X, double& RATE) {
  const double KS = X[0], YLD = X[1], Umax = X[2];
  const double TEN = 10.0;
  if (YLD == 0) {
    // No yield: only the substrate tests can decide.
    if (S0 >= TEN * KS) return Regime::Logarithmic;
    if (KS >= TEN * S0 && KS != 0) {
      RATE = Umax / KS;
      return Regime::Logistic;
    }
    return Regime::None;
  }
  // The biomass expressed as substrate: X0 = 600 with YLD = 0.5 gives XS = 1200.
  const double XS = X0 / YLD;
  // With S0 = 100, KS = 5 and XS = 1200 both tests hold (100 >= 50, 1200 >= 1000), and RATE is
  // 1200 times Umax.
  if (S0 >= TEN * KS && XS >= TEN * S0) {
    RATE = Umax * XS;
    return Regime::ZeroOrder;
  }
  if (KS >= TEN * S0 && XS >= TEN * S0 && KS != 0) {
    RATE = Umax * XS / KS;
    return Regime::FirstOrder;
  }
  // This test is part of the two above, so it has to follow them: placed first it would hide zero
  // and first order. Here S0 and KS are within a factor of ten of each other.
  if (XS >= TEN * S0) {
    RATE = Umax * XS;
    return Regime::MichaelisSolkar;
  }
  if (S0 >= TEN * KS) return Regime::Logarithmic;
  if (KS >= TEN * S0 && KS != 0) {
    RATE = Umax / KS;
    return Regime::Logistic;
  }
  return Regime::None;
}

void write_regime_note(OutUnit& report, Regime KIND, double RATE) {
  switch (KIND) {
    case Regime::ZeroOrder:
      write(report, "(2/,5X,'MAY BE MODELLED BY ZERO ORDER KINETICS:',2/,15X,'S=SO-Ko*T                 WHERE Ko ~ ',G12.4,/)",
            {RATE});
      break;
    case Regime::FirstOrder:
      write(report, "(2/,5X,'MAY BE MODELLED BY FIRST ORDER KINETICS:',2/,15X,'S=SO EXP(-K1*T)           WHERE K1 ~ ',G12.4,/)",
            {RATE});
      break;
    case Regime::MichaelisSolkar:
      write(report,
            "(2/,5X,'MAY BE MODELLED BY MICHAELIS SOLKAR KINETICS:',2/,15X,'KS*LN(S/SO)+S-SO=Umax*T   WHERE Umax ~ ',G12.4,/)",
            {RATE});
      break;
    case Regime::Logarithmic:
      write(report, "(2/,5X,'MAY BE MODELLED BY LOGARITHMIC KINETICS:',2/,15X,'S=SO+(XO/YLD)*(1-EXP(UMAX*T))',/)");
      break;
    case Regime::Logistic:
      write(report,
            "(2/,5X,'MAY BE MODELLED BY LOGISTIC KINETICS:',2/,10X,'               SO+XO/YLD',/,10X,"
            "'S = -----------------------------------   WHERE K2 ~',G12.4,/,10X,"
            "'     1+((XO/YLD)/SO)*EXP(K2*(SO+XO/Y)*T)',/)",
            {RATE});
      break;
    default:
      break;
  }
}

const char* time_label(char TUNIT) {
  switch (TUNIT) {
    case 's': case 'S': return "SECs ";
    case 'm': case 'M': return "MINs ";
    case 'd': case 'D': return "DAYS ";
    default: return "HOURS";
  }
}

namespace {

// Each row adds one item, while the format has a field only for roles that show a value. A row
// such as VIEW in the table would therefore shift the later values.
void write_settings(const RunState& run, OutUnit& report) {
  const Variant& v = run.variant;
  write(report, report_title_format(v).c_str());
  std::vector<Item> items;
  for (const ReportRow& row : v.report_settings) {
    // The guesses are the settings', as the run started from them, not as the search left them.
    items.push_back(role_item(run, row.role, row.parameter));
  }
  write(report, report_settings_format(v).c_str(), items);
}

// The observations in the user's time unit beside the model at the best vertex.
void write_residual_table(const RunState& run, const Vector& X, OutUnit& report, RunObjective& objective) {
  const FitData& fit = run.fit;
  const FitWork& work = objective.work();
  write(report, "(2/,2X,'TIME ','(',A5,')',9X,'OBS. CONC.',12X,'CALC. CONC.',10X,'RESIDUALS')",
        {std::string_view(time_label(run.settings.TUNIT))});
  // The objective takes its vector by non-const reference, so it gets a copy. The call is made for
  // its effect on CALC and RES, not for the value.
  Vector at = X;
  objective.value(at);
  const int nobs = fit.NOBS < MAXOBS ? fit.NOBS : MAXOBS;
  const int nvar = fit.NVAR < MAXVAR ? fit.NVAR : MAXVAR;
  std::vector<Item> items;
  for (int I = 0; I < nobs; ++I) {
    // Back from hours to the user's unit: with TFAC = 1/60, 0.5 hours shows as 30.
    items.emplace_back(fit.DATA[I][0] / run.TFAC);
    for (int J = 1; J < nvar; ++J) items.emplace_back(fit.DATA[I][J]);
    items.emplace_back(work.CALC[I]);
    items.emplace_back(work.RES[I]);
  }
  write(report, "(4(G15.6,6X))", items);
}

}  // namespace

void write_report(const RunState& run, RunObjective& objective, Console& con) {
  const Variant& v = run.variant;
  // The old report stays in place until the commit at the end.
  ReplacedFile file(v.file.report_name, "REPORT FILE");
  BufferUnit report;
  write_settings(run, report);
  const Vector& best = run.search.best;
  std::vector<Item> items;
  for (int J = 0; J < run.settings.NP; ++J) items.emplace_back(best[J]);
  write(report, optimized_format(v).c_str(), items);
  write(report, "(2/,5X,' RESIDUAL SUM OF SQUARES = ',G12.4)", {run.search.value});
  if (v.regime_note) {
    double RATE = 0.0;
    // SIMKIN reads C2 as X0 and the vector as KS, YLD, Umax, so regime_note suits only a variant
    // with that meaning and order.
    const Regime KIND = SIMKIN(run.fit.S0, run.fit.C2, best, RATE);
    write_regime_note(report, KIND, RATE);
  }
  FestimState festim;  // FESTIM is called once a run: its weights start at zero
  write(con.screen, "(/,1X,' PLEASE WAIT...CALCULATING CONFIDENCE INTERVALS...')");
  const IntervalFit interval_fit{run.settings.NP, best, run.fixed(), run.fit.NOBS, run.debug ? 1 : 0};
  FitLanes lanes(run.fit, objective.work(), v.file.model.error);
  if (!CONFINT(interval_fit, objective.function(), festim, report, con.screen, {SEARCH_GUARD, &lanes}).ok())
    stop_non_convergence(con);
  write(con.screen, "(/,1X,'...DONE')");
  write_residual_table(run, best, report, objective);
  if (run.fit.NOBS < 15) {
    // The curve's time range from the times as the table shows them, back in hours.
    FitData curve = run.fit;
    const int nobs = curve.NOBS < MAXOBS ? curve.NOBS : MAXOBS;
    // Division and multiplication need not cancel exactly in floating point. The change is made on
    // a copy, so run.fit keeps its times.
    for (int I = 0; I < nobs; ++I) curve.DATA[I][0] = (curve.DATA[I][0] / run.TFAC) * run.TFAC;
    if (!TWENTY(v.file.model, curve, objective.work(), best, run.TFAC, objective.trace(), report).ok())
      stop_non_convergence(con);
  }
  file.commit(report.text());
}

}  // namespace kin
