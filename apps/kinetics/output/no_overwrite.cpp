/*
 * Refuses an output path that exists already, unless forced, or that is an input of the run; "-"
 * passes both checks.
 */
#include "output/no_overwrite.hpp"

#include <sys/stat.h>

#include "input/input.hpp"

namespace kin::cli {

void refuse_to_replace(const std::string& path, bool force) {
  struct stat st;
  // lstat looks at a link itself, so a dangling link counts as existing too.
  if (force || path == "-" || ::lstat(path.c_str(), &st) != 0) return;
  throw InputError(path, 0, 0, "exists already: give --force to replace it (nothing was written)");
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  // stat follows links, so a link to an input matches it; a missing name matches nothing.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

void refuse_to_replace_input(const std::string& path, const std::vector<std::string>& inputs) {
  if (path == "-") return;
  for (const std::string& input : inputs)
    if (same_file(path, input))
      throw InputError(path, 0, 0, "is an input of this run (" + input + "): choose another name (nothing was written)");
}

}  // namespace kin::cli
