#pragma once
// The files the command writes for the user replace an existing file only when asked.

#include <string>

namespace kin::cli {

// Throws InputError when `path` exists (a file, a link, anything) and `force` is not set.
void refuse_to_replace(const std::string& path, bool force);

}  // namespace kin::cli
