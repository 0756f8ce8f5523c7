#pragma once
// The options of a fit (input, weighting, level, shared parameters) and the assembly of
// the analysis problem from them and the loaded curves: shared by fit, compare, batch and
// plot, so each of them reads the same files into the same problem.

#include <span>
#include <string>
#include <vector>

#include "input/input.hpp"
#include "output/data_units.hpp"
#include "kinetics/analysis.hpp"

namespace CLI {
class App;
}

namespace kin::cli {

struct FitArgs {
  InputOptions input;
  std::string weight;         // --weight none|bisquare; empty: what the data file says
  double level = 0.95;        // --level, in (0, 1)
  std::string share = "all";  // --share NAMES|all: the parameters common to all curves
  std::string rate_time;      // --rate-time s|min|h|d; empty: the data's time unit
};

// Adds the input options and --weight, --level and --share to a subcommand.
void add_fit_options(CLI::App& app, FitArgs& args);

// One analysis problem with the curves it was made from (for the report: files, S0 rows).
struct Assembly {
  analysis::Problem problem;
  analysis::Options options;
  std::vector<LoadedCurve> curves;
  std::vector<std::string> files;  // the file of each curve
  DataUnits units;                 // what the results are shown in
};

// The units of a fit's results: --conc-unit or the curves' own, rates per --rate-time or
// per the curves' time unit (hours for the programs' data files, and where the curves'
// units differ). Curves naming different concentration units are an error.
DataUnits units_of(const FitArgs& args, std::span<const LoadedCurve> curves, std::span<const std::string> files);

// Reads every file (a file with several concentration columns gives several curves) and
// assembles one problem. Throws InputError.
Assembly assemble_files(const FitArgs& args, const std::vector<std::string>& files);

// Assembles one problem from curves already loaded, `files[i]` the file of `curves[i]`.
// `model` overrides the curves' own (compare fits one set of curves with each model);
// nullptr takes the curves' model, which must be the same for all. Throws InputError.
Assembly assemble(const FitArgs& args, std::vector<LoadedCurve> curves, std::vector<std::string> files,
                  const analysis::ModelInfo* model = nullptr);

// The problem of one curve as assemble() makes it of that curve alone, the curve copied
// only into the problem (a batch needs neither it nor its file again): `curves` and
// `files` stay empty. Throws InputError.
Assembly assemble_curve(const FitArgs& args, const LoadedCurve& curve, const std::string& file,
                        const analysis::ModelInfo& model);

// The per-parameter shared flags of "--share": "all", or names of the model's parameters
// separated by commas (any case). Throws InputError naming --share.
std::vector<bool> parse_share(const std::string& text, const analysis::ModelInfo& model);

}  // namespace kin::cli
