/*
 * Builds the CLI11 app from a table that pairs each subcommand's name with the function adding it.
 * The table's name only chooses which function runs; the name the parser accepts is the one that
 * function registers, so the two must agree.
 */
#include "commands/command_registry.hpp"

#include <CLI/CLI.hpp>

#include <array>
#include <utility>

#include "commands/batch_command.hpp"
#include "commands/compare_command.hpp"
#include "commands/export_command.hpp"
#include "commands/fit_command.hpp"
#include "commands/import_command.hpp"
#include "commands/merge_command.hpp"
#include "commands/models_command.hpp"
#include "commands/plot_command.hpp"

namespace kin::cli {
namespace {

// In the order the help lists them.
constexpr std::array<std::pair<std::string_view, void (*)(CLI::App&)>, 8> SUBCOMMANDS = {{
    {"models", register_models},
    {"fit", register_fit},
    {"compare", register_compare},
    {"batch", register_batch},
    {"merge", register_merge},
    {"plot", register_plot},
    {"import", register_import},
    {"export", register_export},
}};

}  // namespace

std::unique_ptr<CLI::App> kinetics_app(std::string_view first_argument) {
  auto app = std::make_unique<CLI::App>(
      "kinetics: fit rate laws to progress curves, with profile intervals and a verdict on "
      "what the data determine.",
      "kinetics");
  // CLI11 then refuses a command line without a subcommand.
  app->require_subcommand(1);
  // An argument the subcommand does not know is refused there, not tried on the app.
  app->fallthrough(false);
  for (const auto& [name, add] : SUBCOMMANDS)
    if (name == first_argument) {
      add(*app);
      return app;
    }
  for (const auto& [name, add] : SUBCOMMANDS) add(*app);
  return app;
}

}  // namespace kin::cli
