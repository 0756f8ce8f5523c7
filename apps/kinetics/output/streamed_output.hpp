#pragma once
// An output file written in parts as they come, to a temporary file beside it, and put in
// place whole at the end, or not at all (destroyed without the commit, it leaves the old
// file as it was). A signal that ends the process meanwhile removes the temporary file.
// Standard output, a pipe or a device keep the parts in memory and get them at the end,
// so a reader never sees a part of a run that then fails.

#include <memory>
#include <string>
#include <string_view>

namespace kin {
class ReplacedFile;
}

namespace kin::cli {

class StreamedOutput {
 public:
  // Throws std::runtime_error, as write_output does, when the file cannot be created.
  StreamedOutput(std::string path, const char* what);
  ~StreamedOutput();
  StreamedOutput(const StreamedOutput&) = delete;
  StreamedOutput& operator=(const StreamedOutput&) = delete;

  void write(std::string_view part);  // a failure is told by the commit
  // The last part, and the whole put in place; throws std::runtime_error as write_output.
  void commit(std::string_view last);

 private:
  std::string path_;
  const char* what_;
  std::unique_ptr<ReplacedFile> file_;  // none: kept in memory
  std::string kept_;
};

}  // namespace kin::cli
