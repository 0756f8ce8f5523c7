#pragma once
// The files the command writes for the user replace an existing file only when asked,
// and never one of the run's inputs.

#include <string>
#include <vector>

namespace kin::cli {

// Throws InputError when `path` exists (a file, a link, anything) and `force` is not set.
void refuse_to_replace(const std::string& path, bool force);

// Throws InputError when `path` is one of `inputs` (the same file, however named).
void refuse_to_replace_input(const std::string& path, const std::vector<std::string>& inputs);

// Do the two names reach one existing file (the same device and inode)?
bool same_file(const std::string& a, const std::string& b);

}  // namespace kin::cli
