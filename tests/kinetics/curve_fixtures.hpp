#pragma once
// CSV curves for the command's tests: a small hand-written one, and curves generated from
// a rate law with chosen parameters, exact or with seeded noise.

#include <fmt/format.h>

#include <random>
#include <string>
#include <vector>

#include "kinetics/analysis.hpp"

namespace kin::test {

// Six rows of a first-order-looking enzyme curve, S0 from the first row, times in hours.
inline const std::string kSmallCurve =
    "# time-unit = h\n"
    "time,conc\n"
    "0,100\n1,90.5\n2,81.9\n3,74.1\n4,67.0\n5,60.7\n";

struct GeneratedCurve {
  const char* model;
  std::vector<double> parameters;  // the programs' order
  double s0 = 100;
  double second = 0;  // X0 or CI
  std::vector<double> times;  // hours, without the time-0 row
  double noise_sd = 0;
  unsigned seed = 1;
};

inline std::vector<double> evenly(double first, double step, int count) {
  std::vector<double> t;
  for (int i = 0; i < count; ++i) t.push_back(first + step * i);
  return t;
}

// The curve as a CSV: its settings as comment lines, a first row at time 0 that gives S0,
// then the model's concentrations (plus noise) at full precision.
inline std::string generated_csv(const GeneratedCurve& g) {
  const analysis::ModelInfo& model = *analysis::find_model(g.model);
  std::vector<double> c = analysis::concentrations(model, g.parameters, g.s0, g.second, g.times);
  std::mt19937 random(g.seed);
  std::normal_distribution<double> noise(0.0, g.noise_sd > 0 ? g.noise_sd : 1.0);
  std::string text = "# time-unit = h\n";
  if (model.second == "X0") text += fmt::format("# x0 = {:.17g}\n", g.second);
  if (model.second == "CI") text += fmt::format("# ci = {:.17g}\n", g.second);
  text += fmt::format("time,conc\n0,{:.17g}\n", g.s0);
  for (size_t i = 0; i < c.size(); ++i) {
    double value = c[i] + (g.noise_sd > 0 ? noise(random) : 0.0);
    text += fmt::format("{:.17g},{:.17g}\n", g.times[i], value);
  }
  return text;
}

}  // namespace kin::test
