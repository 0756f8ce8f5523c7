#pragma once
// The summary's rows go out as the batch goes: a file's rows as soon as it and every file
// before it are done, gathered into parts of some size, so that the summary is mostly
// written (and on its way to the disk) when the last curve is done.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "output/streamed_output.hpp"

namespace kin::cli {

class SummaryStream {
 public:
  SummaryStream(StreamedOutput& out, size_t files);

  // From any thread, once: the file's rows, taken when they can go out now.
  void file_done(size_t file, std::string& rows);
  // After the work: the files before this one are out (or in the part not yet written).
  size_t taken() const { return taken_; }
  // The rows of the files from taken() on, and the whole put in place.
  void commit(std::string_view rest);

 private:
  StreamedOutput& out_;
  std::mutex mutex_;    // the rows done and the part being gathered
  std::mutex writing_;  // the output, taken in the order the parts were gathered
  std::vector<std::string*> done_;  // the rows of the files done and not yet taken
  size_t taken_ = 0;
  std::string part_;
};

}  // namespace kin::cli
