#pragma once
// Curves generated from a model with chosen parameters, with or without seeded noise.

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "kinetics/analysis.hpp"

namespace kin::analysis::testing {

inline Curve generated(const char* model, const std::vector<double>& p, double s0, double second,
                       const std::vector<double>& t, double noise = 0, unsigned seed = 1,
                       std::string label = "generated") {
  Curve c;
  c.label = std::move(label);
  c.s0 = s0;
  c.second = second;
  c.t = t;
  c.c = concentrations(*find_model(model), p, s0, second, t);
  std::mt19937 rng(seed);
  std::normal_distribution<double> gauss(0, noise);
  if (noise > 0)
    for (double& v : c.c) v += gauss(rng);
  return c;
}

inline std::vector<double> times(int n, double last) {
  std::vector<double> t;
  for (int i = 1; i <= n; ++i) t.push_back(last * i / n);
  return t;
}

inline Problem single(const char* model, Curve c, Weighting w = Weighting::none) {
  Problem pb;
  pb.model = find_model(model);
  pb.curves.push_back(std::move(c));
  pb.weighting = w;
  return pb;
}

// The full analysis without the programs' simplex.
inline Options profiled() {
  Options o;
  o.programs_result = false;
  return o;
}

// A result's parameter by name; a test that names one the result lacks fails loudly.
inline const ParameterResult& param(const Result& r, const std::string& name) {
  for (const auto& p : r.parameters)
    if (p.name == name) return p;
  throw std::runtime_error("no parameter " + name);
}

}  // namespace kin::analysis::testing
