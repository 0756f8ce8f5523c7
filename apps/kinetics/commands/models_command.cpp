/*
 * Prints one block of text to standard output for each model the analysis library lists. The
 * subcommand adds no options of its own, so its callback is a plain function with no stored state.
 */
#include "commands/models_command.hpp"

#include <fmt/format.h>

#include <iostream>
#include <string>

#include "kinetics/analysis.hpp"

namespace kin::cli {
namespace {

// Walks parameters and units by the same index, so units needs at least as many entries; a, b with
// s, M give "a (s), b (M)".
std::string parameter_list(const analysis::ModelInfo& m) {
  std::string text;
  for (size_t i = 0; i < m.parameters.size(); ++i) {
    if (i) text += ", ";
    text += fmt::format("{} ({})", m.parameters[i], m.units[i]);
  }
  return text;
}

void print_models() {
  for (const analysis::ModelInfo& m : analysis::models()) {
    std::string kind = m.kind == analysis::ModelKind::growth ? "growth" : "enzyme";
    const std::string program = m.program.empty() ? "no program" : std::string(m.program);
    // Names shorter than nine characters are padded so that the next field lines up; longer ones
    // are not cut.
    std::cout << fmt::format("{:<9} {} ({} law)\n", m.name, program, kind);
    std::cout << fmt::format("  rate law:   {}\n", m.rate_law);
    std::cout << fmt::format("  parameters: {}\n", parameter_list(m));
    std::cout << fmt::format("  needs:      S0{}\n", m.second.empty() ? "" : fmt::format(" and {}", m.second));
    if (m.layout)
      std::cout << fmt::format("  files:      {} (input data), {} (report)\n", m.data_file, m.report_file);
    else
      std::cout << "  files:      none (fitted by kinetics only; import and export refuse it)\n";
  }
}

}  // namespace

void register_models(CLI::App& app) {
  CLI::App* sub = app.add_subcommand("models", "List the rate laws with their parameters and units.");
  sub->callback(print_models);
}

}  // namespace kin::cli
