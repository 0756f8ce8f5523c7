#include "kinetics/analysis/ranges.hpp"

#include <algorithm>
#include <cmath>

#include "kinetics/analysis/curve_eval.hpp"
#include "kinetics/analysis/scales.hpp"

namespace kin::analysis {

namespace {

// The data's scales with the floors and defaults the ranges need.
struct Scales {
  double c_low = INFINITY, c_high = 0, second_low = INFINITY, second_high = 0, t_low = INFINITY, t_high = 0;
};

Scales scales_of(const Problem& pb) {
  const DataScales d = data_scales(pb);
  Scales s{d.c_low, d.c_high, d.second_low, d.second_high, d.t_low, d.t_high};
  // A concentration measured as almost nothing says little about the scale of the
  // constants: a millionth of the largest at the least.
  s.c_low = std::max(s.c_low, 1e-6 * s.c_high);
  if (!(s.t_high > 0)) s.t_low = s.t_high = 1;
  if (!(s.second_high > 0)) {
    s.second_low = s.c_low;
    s.second_high = s.c_high;
  }
  return s;
}

// growth_rate: any rate per unit time (a growth rate, an inactivation constant).
enum class Kind { concentration, inhibitor, enzyme_rate, growth_rate, yield, biomass_ratio };

// The kind of each law's parameters, in the programs' order.
Kind kind_of(LawId law, int j) {
  switch (law) {
    case LawId::varso: return j == 0 ? Kind::concentration : j == 1 ? Kind::yield : Kind::growth_rate;  // KS, YLD, Umax
    case LawId::brelkan: return j == 0 ? Kind::biomass_ratio : j == 1 ? Kind::yield : Kind::growth_rate;  // KC, YLD, Umax
    case LawId::querval:
    case LawId::fadriel: return j == 0 ? Kind::inhibitor : j == 1 ? Kind::concentration : Kind::enzyme_rate;  // KU/KC, KM, VM
    case LawId::pivraxen: return j == 2 ? Kind::enzyme_rate : Kind::concentration;  // KM, KI, VM
    case LawId::solkar: return j == 0 ? Kind::concentration : Kind::enzyme_rate;     // KS, Umax
    case LawId::inactivation: return j == 0 ? Kind::concentration : j == 1 ? Kind::enzyme_rate : Kind::growth_rate;  // KS, Umax, kinact
    case LawId::product_inhibition: return j == 1 ? Kind::enzyme_rate : Kind::concentration;  // KS, Umax, KP
  }
  return Kind::concentration;
}

Range natural(Kind kind, const Scales& s, double F) {
  // X0 is the biomass of the growth laws (second); yields and KC X relate it to S.
  switch (kind) {
    case Kind::concentration: return {s.c_low / F, s.c_high * F};
    case Kind::inhibitor: return {s.second_low / F, s.second_high * F};
    case Kind::enzyme_rate: return {s.c_low / (F * s.t_high), s.c_high * F / s.t_low};
    case Kind::growth_rate: return {1 / (F * s.t_high), F / s.t_low};
    case Kind::yield: return {s.second_low / (s.c_high * F), s.second_high * F / s.c_low};
    case Kind::biomass_ratio: return {s.c_low / (s.second_high * F), s.c_high * F / s.second_low};
  }
  return {1 / F, F};
}

}  // namespace

std::vector<Range> parameter_ranges(const Problem& problem, const ParameterSlots& L, double factor) {
  const Scales s = scales_of(problem);
  const double F = factor > 1 ? factor : 1e4;
  std::vector<Range> out;
  for (int slot = 0; slot < L.nfree; ++slot) {
    const Range r = natural(kind_of(L.model->id, L.free_param[slot]), s, F);
    out.push_back({std::log(r.lower), std::log(r.upper)});
  }
  return out;
}

Range product_range(const Eigen::VectorXd& c, const std::vector<Range>& ranges) {
  Range r;
  for (int j = 0; j < c.size(); ++j) {
    r.lower += c[j] * (c[j] > 0 ? ranges[j].lower : ranges[j].upper);
    r.upper += c[j] * (c[j] > 0 ? ranges[j].upper : ranges[j].lower);
  }
  return r;
}

int grid_axes(const ParameterSlots& L) {
  const int fitted = rate_fits(L.model->id) ? rate_parameter(L.model->id) : -1;
  int axes = 0;
  for (int j = 0; j < L.np; ++j) {
    if (j == fitted) continue;
    for (int k = 0; k < L.ncurves; ++k)
      if (L.slot[j * L.ncurves + k] >= 0) {
        ++axes;
        break;
      }
  }
  return axes;
}

std::vector<Eigen::VectorXd> range_grid(const ParameterSlots& L, const std::vector<Range>& ranges,
                                        const Eigen::VectorXd& centre, int per_axis) {
  // The axes: the model's parameters that have a free slot, but a rate the profile fits.
  const int fitted = rate_fits(L.model->id) ? rate_parameter(L.model->id) : -1;
  std::vector<int> axes;
  for (int j = 0; j < L.np; ++j)
    if (j != fitted)
    for (int s = 0; s < L.nfree; ++s)
      if (L.free_param[s] == j) {
        axes.push_back(j);
        break;
      }
  std::vector<Eigen::VectorXd> out;
  std::vector<int> index(axes.size(), 0);
  const int n = std::max(per_axis, 2);
  while (true) {
    Eigen::VectorXd theta = centre;
    for (std::size_t a = 0; a < axes.size(); ++a)
      for (int s = 0; s < L.nfree; ++s)
        if (L.free_param[s] == axes[a]) {
          const Range& r = ranges[s];
          theta[s] = r.lower + (r.upper - r.lower) * (index[a] + 0.5) / n;
        }
    out.push_back(theta);
    std::size_t a = 0;
    for (; a < axes.size(); ++a) {
      if (++index[a] < n) break;
      index[a] = 0;
    }
    if (a == axes.size()) break;
  }
  return out;
}

}  // namespace kin::analysis
