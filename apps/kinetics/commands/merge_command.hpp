#pragma once
// `kinetics merge`: the summaries of a batch's slices joined into the summary one
// unsliced run writes, byte for byte.

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace kin::cli {

void register_merge(CLI::App& app);

// The joined summary text of the parts' texts (named for messages). A batch writes its
// rows in byte order of the file paths and a file's curves all go to one slice, so a
// stable sort on the file cell restores the unsliced order. Throws InputError for parts
// that do not fit together (another header, a torn row, a curve in two parts).
std::string merge_summaries(const std::vector<std::string>& names, const std::vector<std::string>& texts);

}  // namespace kin::cli
