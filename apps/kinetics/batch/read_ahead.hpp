#pragma once
// How much of a batch is read at once. Every curve read is held until it is fitted, and a
// file's table takes several times its size while it is parsed: the files are read and
// fitted in waves of at most READ_AHEAD bytes of files (a larger file is a wave of its
// own), so sixteen files of 56 MB are not all held at once.

#include <cstdint>
#include <string>
#include <vector>

namespace kin::cli {

inline constexpr std::uintmax_t READ_AHEAD = std::uintmax_t{256} << 20;

// The files in their order, cut into consecutive waves of at most `budget` bytes.
std::vector<std::vector<std::string>> read_waves(const std::vector<std::string>& files,
                                                 std::uintmax_t budget = READ_AHEAD);

}  // namespace kin::cli
