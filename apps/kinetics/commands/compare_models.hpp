#pragma once
// The comparison of several rate laws fitted to the same curves: ranks by AICc, Akaike
// weights, the extra-sum-of-squares F test of each nested pair, and a mark on a model
// whose better fit comes only with parameters the data leave undetermined.

#include <optional>
#include <string>
#include <vector>

#include "commands/fit_args.hpp"
#include "kinetics/analysis.hpp"

namespace kin::cli {

struct ComparedModel {
  Assembly assembly;
  analysis::Result result;
  int rank = 0;                        // 1 for the lowest AICc
  std::optional<double> akaike_weight;  // none when the fit has no finite AICc
  int determined = 0;                  // free parameters judged determined
  int free = 0;                        // free parameters
  std::string mark;                    // empty, or why its better RSS means little
};

// A pair in which the simpler law is the richer one at a limit of one parameter.
struct NestedPair {
  std::string simpler, richer;
  std::string limit;  // "KI -> infinity"
  analysis::FTest test;
};

struct Comparison {
  std::vector<ComparedModel> models;  // ranked, best first
  std::vector<NestedPair> nested;
  // Pairs of laws with as many parameters that fit to the same RSS: the data cannot tell
  // them apart.
  std::vector<std::pair<std::string, std::string>> equal;
  // The two growth laws fitted to one curve: whether they must tie there (brelkan's YLD x KC
  // below 1, where varso is brelkan rescaled) or may differ (at or above 1). Empty otherwise.
  std::string growth_note;
};

// Which law lies inside which (the table of laws says): SOLKAR is PIVRAXEN as KI grows
// without bound, QUERVAL or FADRIEL as the inhibition constant does (or with no
// inhibitor), inactivation at kinact = 0 and product-inhibition as KP grows without bound.
// The two growth laws are not nested. Returns the richer law's limit, or an empty string.
std::string nesting_limit(std::string_view simpler, std::string_view richer);

// How many times better one RSS is than another, with at least two significant figures;
// empty where the two are equally good to three figures.
std::string times_better(double reference_rss, double rss);

// Ranks the fitted models and works out weights, nested tests and marks.
Comparison compare(std::vector<ComparedModel> fitted);

}  // namespace kin::cli
