#pragma once
// Files opened by name in the working directory. A file is replaced whole or not at all:
// the new text goes to a temporary file beside it (created exclusively) and is renamed
// over the old one only when completely written. A name that is a symbolic link replaces
// the file it points to; a name that is not a regular file (a device) is written in place.

#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace kin {

// Why a replacement failed: the step ("CREATE", "OPEN", "WRITE") and the errno.
struct FileFailure {
  const char* action;
  int error;
};

class ReplacedFile {
 public:
  // Prepares the replacement of `name`; `what` names the file in error reports
  // ("REPORT FILE", "INPUT DATA FILE"). Fails the run when it cannot be created.
  ReplacedFile(std::string name, const char* what);
  // The same without failing the run: failure() tells whether it could be created.
  ReplacedFile(std::string name, std::nothrow_t);
  ~ReplacedFile();  // an uncommitted replacement is discarded; the old file stays
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  // Writes `text` as the whole new content and puts it in place. Fails the run when it
  // cannot be written; the old file is then left as it was.
  void commit(std::string_view text);
  // The same without failing the run; false, with failure() set, when it failed.
  bool try_commit(std::string_view text);
  // Writes `part` of the new content, the rest to follow (the last part by the commit);
  // false, with failure() set, when it failed.
  bool try_write(std::string_view part);

  const std::optional<FileFailure>& failure() const { return failure_; }

 private:
  bool open();
  bool fail(const char* action, int err);  // always false
  [[noreturn]] void end_run() const;
  std::optional<FileFailure> failure_;
  std::string name_;
  const char* what_;
  std::string target_;     // the file that is replaced (the link's target for a link)
  std::string temporary_;  // empty when writing in place
  int fd_ = -1;
  int slot_ = -1;       // the temporary file's place among those a signal removes
  size_t written_ = 0;  // by try_write
};

}  // namespace kin
