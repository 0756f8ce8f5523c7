#include "output/output_file.hpp"
#include "kinetics/records/text_case.hpp"

#include <cctype>
#include <sys/stat.h>

#include <optional>
#include <iostream>
#include <new>
#include <stdexcept>

#include <CLI/CLI.hpp>

#include "kinetics/records.hpp"
#include "output/held_signals.hpp"
#include "output/streamed_output.hpp"

namespace kin::cli {
namespace {

// A name that is no regular file (a pipe, a device) is written in place: there is no
// temporary file to undo, and the open of a pipe nobody reads may wait for ever.
bool written_in_place(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// Why a replacement failed, naming the file.
std::runtime_error replacement_error(const FileFailure& failure, const std::string& path, const char* what) {
  return std::runtime_error("cannot " + lower_case(failure.action) + " the " + what + " \"" + path + "\" (" +
                            lower_case(system_reason(failure.error)) + ")");
}

}  // namespace

StreamedOutput::StreamedOutput(std::string path, const char* what) : path_(std::move(path)), what_(what) {
  if (path_ == "-" || written_in_place(path_)) return;
  file_ = std::make_unique<ReplacedFile>(path_, std::nothrow);
  if (file_->failure()) throw replacement_error(*file_->failure(), path_, what_);
}

StreamedOutput::~StreamedOutput() = default;

void StreamedOutput::write(std::string_view part) {
  if (!file_) kept_ += part;
  else file_->try_write(part);
}

void StreamedOutput::commit(std::string_view last) {
  if (!file_) {
    kept_ += last;
    write_output(path_, kept_, what_);
    return;
  }
  // Ctrl-C or a kill while the file is put in place waits until it is done or undone.
  SignalsHeld held;
  if (!file_->try_commit(last)) throw replacement_error(*file_->failure(), path_, what_);
}

void write_output(const std::string& path, std::string_view text, const char* what) {
  if (path == "-") {
    std::cout << text << std::flush;
    if (!std::cout) throw std::runtime_error(std::string("cannot write the ") + what + " to standard output");
    return;
  }
  std::optional<WritingInPlace> in_place;
  std::optional<SignalsHeld> held;
  // Ctrl-C or a kill while a file is replaced waits until the replacement is done or undone.
  if (written_in_place(path)) in_place.emplace();
  else held.emplace();
  ReplacedFile file(path, std::nothrow);
  if (!file.failure()) file.try_commit(text);
  if (const std::optional<FileFailure>& failure = file.failure()) throw replacement_error(*failure, path, what);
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
