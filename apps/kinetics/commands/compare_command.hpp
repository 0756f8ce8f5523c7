#pragma once
// `kinetics compare [--models a,b,...] FILE...`: each applicable rate law fitted to the
// same curves, ranked by AICc, with the F test of each nested pair.

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "commands/compare_models.hpp"

namespace kin::cli {

void register_compare(CLI::App& app);

// A law left out of a comparison, and why (the data lack what it needs).
struct Skipped {
  std::string model, reason;
};

struct ComparedCurves {
  Comparison comparison;  // at least one law
  std::vector<Skipped> skipped;
};

// Fits each law `models` names ("solkar,pivraxen"; empty: every law of the data's kind)
// to the curves, `files[i]` the file of `curves[i]`, and ranks them. Throws InputError.
ComparedCurves compare_curves(const FitArgs& args, std::vector<LoadedCurve> curves, std::vector<std::string> files,
                              const std::string& models);

// The comparison as `compare --json` writes it.
nlohmann::ordered_json comparison_json(const ComparedCurves& compared);

}  // namespace kin::cli
