#include "output/output_file.hpp"
#include "kinetics/records/text_case.hpp"

#include <cctype>
#include <csignal>
#include <iostream>
#include <new>
#include <stdexcept>

#include <CLI/CLI.hpp>

#include "kinetics/records.hpp"

namespace kin::cli {
namespace {

// Ctrl-C or a kill while a file is being replaced waits until the replacement is done
// or undone, so neither a torn file nor a stray temporary one is left behind.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, sig);
    pthread_sigmask(SIG_BLOCK, &held, &old_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

}  // namespace

void write_output(const std::string& path, std::string_view text, const char* what) {
  if (path == "-") {
    std::cout << text << std::flush;
    if (!std::cout) throw std::runtime_error(std::string("cannot write the ") + what + " to standard output");
    return;
  }
  SignalsHeld held;
  ReplacedFile file(path, std::nothrow);
  if (!file.failure()) file.try_commit(text);
  if (const std::optional<FileFailure>& failure = file.failure()) {
    throw std::runtime_error("cannot " + lower_case(failure->action) + " the " + what + " \"" + path + "\" (" +
                             lower_case(system_reason(failure->error)) + ")");
  }
}

void add_output_options(CLI::App& app, ResultOutputs& outputs, const std::string& what) {
  app.add_option("--json", outputs.json_path, "write " + what + " as JSON to this file (- for standard output)");
  app.add_option("--report", outputs.report_path, "write the text report to this file as well");
}

void deliver(const ResultOutputs& outputs, const std::string& json, const std::string& report) {
  if (!outputs.json_path.empty()) write_output(outputs.json_path, json, "JSON file");
  if (!outputs.report_path.empty()) write_output(outputs.report_path, report, "report file");
  if (outputs.json_path != "-") std::cout << report << std::flush;
}

}  // namespace kin::cli
