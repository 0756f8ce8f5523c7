#include "commands/exit_status.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "kinetics/records/text_case.hpp"
#include "output/message_text.hpp"

namespace kin::cli {
namespace {

// The results on standard output are the run's product: when they could not all be
// written (a full disk, a file size limit, a closed descriptor) the run did not succeed.
bool standard_output_failed(std::string& reason) {
  std::cout.flush();
  errno = 0;
  const bool flush_failed = std::fflush(stdout) != 0;
  if (flush_failed && errno != 0) reason = std::strerror(errno);
  return flush_failed || std::ferror(stdout) || !std::cout;
}

int subcommand_status(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::RuntimeError& e) {
    return e.get_exit_code();  // the subcommand has said what happened
  } catch (const CLI::ParseError& e) {
    // Help and version go to standard output with status 0; usage errors are bad input.
    int status = app.exit(e);
    return status == 0 ? EXIT_DONE : EXIT_BAD_INPUT;
  } catch (const std::exception& e) {
    std::cerr << "kinetics: " << printable(e.what()) << "\n";
    return EXIT_BAD_INPUT;
  }
  return EXIT_DONE;
}

}  // namespace

int run_app(CLI::App& app, int argc, char** argv) {
  const int status = subcommand_status(app, argc, argv);
  std::string reason;
  if (status != EXIT_BAD_INPUT && standard_output_failed(reason)) {
    std::cerr << "kinetics: cannot write the results to standard output"
              << (reason.empty() ? std::string() : " (" + lower_case(reason) + ")") << "\n";
    return EXIT_BAD_INPUT;
  }
  return status;
}

}  // namespace kin::cli
