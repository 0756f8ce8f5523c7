#pragma once
// The command's output files, replaced whole or not at all.

#include <string>
#include <string_view>

namespace kin::cli {

// Writes `text` as the whole content of `path` ("-": standard output). `what` names the
// file in the error ("JSON file"). Throws std::runtime_error naming the file and the
// reason; the old file, if any, is then left as it was and no temporary file remains.
void write_output(const std::string& path, std::string_view text, const char* what);

}  // namespace kin::cli
