#pragma once
// Files opened by name in the working directory. A file is replaced whole or not at all:
// the new text goes to a temporary file beside it (created exclusively) and is renamed
// over the old one only when completely written. A name that is a symbolic link replaces
// the file it points to; a name that is not a regular file (a device) is written in place.

#include <string>
#include <string_view>

namespace kin {

class ReplacedFile {
 public:
  // Prepares the replacement of `name`; `what` names the file in error reports
  // ("REPORT FILE", "INPUT DATA FILE"). Fails the run when it cannot be created.
  ReplacedFile(std::string name, const char* what);
  ~ReplacedFile();  // an uncommitted replacement is discarded; the old file stays
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  // Writes `text` as the whole new content and puts it in place. Fails the run when it
  // cannot be written; the old file is then left as it was.
  void commit(std::string_view text);

 private:
  [[noreturn]] void fail(const char* action, int err);
  std::string name_;
  const char* what_;
  std::string target_;     // the file that is replaced (the link's target for a link)
  std::string temporary_;  // empty when writing in place
  int fd_ = -1;
};

}  // namespace kin
