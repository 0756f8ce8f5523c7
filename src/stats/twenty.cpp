/*
 * Replaces the observation times with 20 evenly spaced ones inside their range, evaluates the
 * model there at X and writes each time with its calculated value.
 */
#include "kinetics/stats/twenty.hpp"

#include <vector>

#include "kinetics/records/units.hpp"

namespace kin {

ObjectiveStatus TWENTY(const ModelOps& model, FitData data, FitWork& work, Vector X, double TFAC, RootTrace* trace,
                       OutUnit& report) {
  Table& DATA = data.DATA;
  const int nobs = data.NOBS < MAXOBS ? data.NOBS : MAXOBS;
  if (nobs <= 0) return {};
  double TMIN = single(1.0E30f), TMAX = -single(1.0E30f);
  for (int I = 0; I < nobs; ++I) {
    if (DATA[I][0] < TMIN) TMIN = DATA[I][0];
    if (DATA[I][0] > TMAX) TMAX = DATA[I][0];
  }
  // Times from 0 to 22 give a step of 1 and a grid from 1 to 20, short of both extremes.
  const double DT = (TMAX - TMIN) / 22.0;
  double TPREV = TMIN;
  for (int I = 0; I < 20; ++I) {
    DATA[I][0] = DT + TPREV;
    TPREV = DATA[I][0];
  }
  data.NOBS = 20;
  for (int I = 0; I < 20; ++I) {
    if (DATA[I][1] > 0.0) continue;
    // Continues the line through the two rows before: 40 then 30 gives 20.
    double v = I >= 2 ? DATA[I - 1][1] - (DATA[I - 2][1] - DATA[I - 1][1]) : 0.0;
    DATA[I][1] = v > 0 ? v : CURVE_FLOOR;
  }
  const Evaluation e = model.error(X, data, work, trace);
  if (!e.status.ok()) return e.status;
  std::vector<Item> items;
  for (int I = 0; I < 20; ++I) {
    // Divided only now, since the model was evaluated at the undivided times.
    DATA[I][0] = DATA[I][0] / TFAC;
    items.emplace_back(DATA[I][0]);
    items.emplace_back(work.CALC[I]);
  }
  write(report, "(G15.6,6X,15X,6X,G15.6)", items);
  return {};
}

}  // namespace kin
