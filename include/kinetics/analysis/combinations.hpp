#pragma once
// The power products of the parameters that the data determine: the directions of the
// Hessian in log-parameters along which the objective rises to the threshold within a
// factor e of the optimum span a subspace; the products with small integer exponents
// lying in it (to a small angle) are named, simplest first, until they span it.

#include <Eigen/Core>
#include <string>
#include <vector>

#include "kinetics/analysis/spread.hpp"

namespace kin::analysis {

// Exponent vectors (over the free log-parameters) of the determined products, at most as
// many as the determined directions. rise: threshold minus the optimum's objective;
// units: of the free parameters.
std::vector<Eigen::VectorXd> determined_products(const Spread& spread, double rise,
                                                 const std::vector<std::string>& units);

// "Umax/KS", "KM*KI", "KS^2/Umax", "1/KS".
std::string product_expression(const Eigen::VectorXd& c, const std::vector<std::string>& names);

// The unit of a product from the parameters' units ("mg/L", "1/h", "mg/L/h", "mg/mg").
std::string product_unit(const Eigen::VectorXd& c, const std::vector<std::string>& units);

}  // namespace kin::analysis
