#include "batch/input_order.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace kin::cli {
namespace {

// Bytes shared by the start of every path (a folder's files: the folder and the names'
// common start).
size_t shared_start(const std::vector<std::string_view>& paths) {
  if (paths.empty()) return 0;
  size_t shared = paths.front().size();
  for (std::string_view p : paths) {
    shared = std::min(shared, p.size());
    size_t i = 0;
    while (i < shared && p[i] == paths.front()[i]) ++i;
    shared = i;
  }
  return shared;
}

// The eight bytes from `at` as an integer that orders as they do (bytes beyond the end
// as 0, below every byte a path holds).
uint64_t key_at(std::string_view path, size_t at) {
  unsigned char bytes[8] = {};
  if (at < path.size()) std::memcpy(bytes, path.data() + at, std::min<size_t>(8, path.size() - at));
  uint64_t key = 0;
  for (unsigned char b : bytes) key = key << 8 | b;
  return key;
}

uint64_t mixed(const FileIdentity& id) {
  uint64_t h = static_cast<uint64_t>(id.second) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(id.first);
  return h ^ (h >> 29);
}

}  // namespace

std::vector<size_t> byte_order(const std::vector<std::string_view>& paths) {
  const size_t at = shared_start(paths);
  struct Keyed {
    uint64_t key;
    size_t index;
  };
  std::vector<Keyed> keyed(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) keyed[i] = {key_at(paths[i], at), i};
  // A path holds no NUL byte, so equal keys are equal bytes to the key's end or to both
  // ends: the whole paths decide only then.
  std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& x, const Keyed& y) {
    if (x.key != y.key) return x.key < y.key;
    return paths[x.index] < paths[y.index];
  });
  std::vector<size_t> order(paths.size());
  for (size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].index;
  return order;
}

std::vector<size_t> earlier_same(const std::vector<std::optional<FileIdentity>>& ids) {
  std::vector<size_t> earlier(ids.size(), NO_EARLIER);
  // Open addressing on a table at most half full: each identity's first position.
  const size_t slots = std::bit_ceil(std::max<size_t>(16, 2 * ids.size()));
  std::vector<size_t> table(slots, NO_EARLIER);
  for (size_t i = 0; i < ids.size(); ++i) {
    if (!ids[i]) continue;
    for (size_t s = mixed(*ids[i]) & (slots - 1);; s = (s + 1) & (slots - 1)) {
      if (table[s] == NO_EARLIER) {
        table[s] = i;
        break;
      }
      if (*ids[table[s]] == *ids[i]) {
        earlier[i] = table[s];
        break;
      }
    }
  }
  return earlier;
}

}  // namespace kin::cli
