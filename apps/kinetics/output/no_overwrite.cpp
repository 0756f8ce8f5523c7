#include "output/no_overwrite.hpp"

#include <sys/stat.h>

#include "input/input.hpp"

namespace kin::cli {

void refuse_to_replace(const std::string& path, bool force) {
  struct stat st;
  if (force || path == "-" || ::lstat(path.c_str(), &st) != 0) return;
  throw InputError(path, 0, 0, "exists already: give --force to replace it (nothing was written)");
}

}  // namespace kin::cli
