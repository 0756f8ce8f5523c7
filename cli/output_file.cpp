#include "cli/output_file.hpp"

#include <csignal>
#include <cctype>
#include <iostream>
#include <stdexcept>

#include <CLI/CLI.hpp>

#include "core/records/failure.hpp"
#include "core/records/file_io.hpp"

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

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

void write_output(const std::string& path, std::string_view text, const char* what) {
  if (path == "-") {
    std::cout << text << std::flush;
    if (!std::cout) throw std::runtime_error(std::string("cannot write the ") + what + " to standard output");
    return;
  }
  SignalsHeld held;
  try {
    ReplacedFile file(path, what);
    file.commit(text);
  } catch (const RunEnd& e) {
    // The shared replacement speaks the programs' upper-case report style; the command
    // says the same in its own: " *** CANNOT WRITE THE ... (NO SPACE LEFT ON DEVICE)".
    const std::string& report = e.report();
    size_t action = report.find("CANNOT ");
    size_t the = report.find(" THE ");
    size_t reason = report.rfind(" (");
    if (action == std::string::npos || the == std::string::npos || reason == std::string::npos) {
      throw std::runtime_error(report);
    }
    action += 7;
    throw std::runtime_error("cannot " + lower(report.substr(action, the - action)) + " the " + what + " \"" +
                             path + "\" (" + lower(report.substr(reason + 2, report.size() - reason - 3)) + ")");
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
