#include "commands/exit_status.hpp"

#include <exception>
#include <iostream>

namespace kin::cli {

int run_app(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::RuntimeError& e) {
    return e.get_exit_code();  // the subcommand has said what happened
  } catch (const CLI::ParseError& e) {
    // Help and version go to standard output with status 0; usage errors are bad input.
    int status = app.exit(e);
    return status == 0 ? EXIT_DONE : EXIT_BAD_INPUT;
  } catch (const std::exception& e) {
    std::cerr << "kinetics: " << e.what() << "\n";
    return EXIT_BAD_INPUT;
  }
  return EXIT_DONE;
}

}  // namespace kin::cli
