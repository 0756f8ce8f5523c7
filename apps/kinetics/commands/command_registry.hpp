#pragma once
// The kinetics command line: one CLI11 app, one registration per subcommand. Each
// subcommand runs from its callback and reports a status other than 0 by throwing
// CLI::RuntimeError.

#include <memory>
#include <string_view>

namespace CLI {
class App;
}

namespace kin::cli {

// The app with its subcommands. Registering a subcommand's options costs about what
// reading a short curve does, and a run uses one: where the first argument is a
// subcommand's name, that subcommand alone is registered. Any other first argument
// (help, none, a name that is no subcommand) gets them all, so that what is listed and
// refused is the same whichever way.
std::unique_ptr<CLI::App> kinetics_app(std::string_view first_argument);

}  // namespace kin::cli
