#include "kinetics/records/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "kinetics/records/failure.hpp"
#include "kinetics/records/pending_file.hpp"

namespace kin {
namespace {

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a name stands for: the name itself, or where its chain of links ends.
std::string resolve(const std::string& name) {
  std::string path = name;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> buf(PATH_MAX + 1);
    ssize_t n = readlink(path.c_str(), buf.data(), PATH_MAX);
    if (n < 0) return path;
    std::string link(buf.data(), static_cast<size_t>(n));
    path = (!link.empty() && link[0] == '/') ? link : directory_of(path) + "/" + link;
  }
  return path;
}

bool write_all(int fd, std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

ReplacedFile::ReplacedFile(std::string name, const char* what) : name_(std::move(name)), what_(what) {
  if (!open()) end_run();
}

ReplacedFile::ReplacedFile(std::string name, std::nothrow_t) : name_(std::move(name)), what_("FILE") { open(); }

bool ReplacedFile::open() {
  target_ = resolve(name_);
  struct stat st;
  bool exists = stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return fail("CREATE", EISDIR);
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe cannot be replaced; it is written directly.
    fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) return fail("OPEN", errno);
    return true;
  }
  std::string pattern = directory_of(target_) + "/." + base_of(target_) + ".XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  fd_ = mkostemp(buf.data(), O_CLOEXEC);  // exclusive create, mode 0600
  if (fd_ < 0) return fail("CREATE", errno);
  temporary_.assign(buf.data());
  slot_ = register_temporary_file(temporary_.c_str());
  // Keep the owner, group and permissions of the file being replaced; a new file gets the
  // usual ones. The owner and group are given where this process may (root; a group the
  // user belongs to) and stay its own where it may not; the mode follows, as a change of
  // owner clears the set-id bits.
  mode_t mode = 0666;
  if (exists) {
    mode = st.st_mode & 07777;
    if (fchown(fd_, st.st_uid, st.st_gid) != 0) (void)!fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  fchmod(fd_, mode);
  return true;
}

ReplacedFile::~ReplacedFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    clear_temporary_file(slot_);
    slot_ = -1;
  }
}

bool ReplacedFile::fail(const char* action, int err) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    clear_temporary_file(slot_);
    slot_ = -1;
    temporary_.clear();
  }
  failure_ = FileFailure{action, err};
  return false;
}

void ReplacedFile::end_run() const {
  fail_run(std::string(" *** CANNOT ") + failure_->action + " THE " + what_ + " " + quoted_text(name_, 200) + " (" +
           system_reason(failure_->error) + ")");
}

bool ReplacedFile::try_write(std::string_view part) {
  if (failure_) return false;
  if (!write_all(fd_, part)) return fail("WRITE", errno);
  // The disk starts on what is written while the rest is being made, so that the sync
  // at the commit has little left to wait for.
  if (!temporary_.empty() && !part.empty())
    ::sync_file_range(fd_, static_cast<off_t>(written_), static_cast<off_t>(part.size()), SYNC_FILE_RANGE_WRITE);
  written_ += part.size();
  return true;
}

bool ReplacedFile::try_commit(std::string_view text) {
  if (failure_) return false;
  if (!write_all(fd_, text)) return fail("WRITE", errno);
  if (temporary_.empty()) {
    if (::close(fd_) != 0) {
      int err = errno;
      fd_ = -1;
      return fail("WRITE", err);
    }
    fd_ = -1;
    return true;
  }
  if (::fsync(fd_) != 0) return fail("WRITE", errno);
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return fail("WRITE", errno);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return fail("WRITE", errno);
  temporary_.clear();
  clear_temporary_file(slot_);
  slot_ = -1;
  return true;
}

void ReplacedFile::commit(std::string_view text) {
  if (!try_commit(text)) end_run();
}

}  // namespace kin
