#pragma once
// What a batch reads: the files named and the files of the folders named, in one sorted
// order, and the deterministic slice of them one machine of many takes.

#include <string>
#include <vector>

namespace kin::cli {

// The inputs in byte order of their paths, each file once by its identity (device and
// inode; the first of its names in that order, the others in `duplicates`): a folder contributes its regular
// files (not its hidden ones, not its subfolders) as FOLDER/NAME. A name that does not
// exist stays in the list, so it gets its error row. `exclude` (the summary being
// written) is left out wherever it appears.
// A name left out because it is a file taken already under another name.
struct SameFile {
  std::string name, kept;
};
std::vector<std::string> expand_inputs(const std::vector<std::string>& arguments, const std::string& exclude = "",
                                       std::vector<SameFile>* duplicates = nullptr);

// The K-th of N slices: --shard K/N with 1 <= K <= N.
struct Shard {
  int k = 1, n = 1;
};

// Parses "K/N"; throws std::invalid_argument with the reason when it is no slice.
Shard parse_shard(const std::string& text);

// The files of one slice: the i-th file (0-based, in the sorted order) belongs to slice
// i mod N + 1. A file's curves stay together, so the merge restores the order by path.
std::vector<std::string> shard_files(const std::vector<std::string>& files, Shard shard);

}  // namespace kin::cli
