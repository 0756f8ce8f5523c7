#include "cli/output_file.hpp"

#include <cctype>
#include <iostream>
#include <stdexcept>

#include "core/records/failure.hpp"
#include "core/records/file_io.hpp"

namespace kin::cli {
namespace {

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

}  // namespace kin::cli
