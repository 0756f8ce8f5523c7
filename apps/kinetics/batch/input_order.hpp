#pragma once
// The order of a batch's inputs, and which names are one file: both on ten thousand names
// and more, before the first curve is fitted, so neither compares or moves whole strings
// where it need not.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace kin::cli {

// The positions of `paths` in byte order of the paths (as sorting the strings gives it;
// equal paths in the order given).
std::vector<size_t> byte_order(const std::vector<std::string_view>& paths);

// A file's identity: its device and inode.
using FileIdentity = std::pair<dev_t, ino_t>;

// For each name, the position of the first name before it with the same identity, or
// NO_EARLIER (also for a name without one).
inline constexpr size_t NO_EARLIER = static_cast<size_t>(-1);
std::vector<size_t> earlier_same(const std::vector<std::optional<FileIdentity>>& ids);

}  // namespace kin::cli
