#pragma once
// How much of a batch is held at once. Every curve read is held until it is fitted, and a
// file's table takes several times its size while it is parsed: the files whose curves
// are held at once hold at most READ_AHEAD bytes of files (a larger file alone), so
// sixteen files of 56 MB are not all held at once (batch_run.hpp).

#include <cstdint>

namespace kin::cli {

inline constexpr std::uintmax_t READ_AHEAD = std::uintmax_t{256} << 20;

}  // namespace kin::cli
