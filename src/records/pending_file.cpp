#include "kinetics/records/pending_file.hpp"

#include <unistd.h>

#include <atomic>
#include <cstring>

namespace kin {
namespace {

// A slot is claimed by one thread (FREE -> WRITING), its path written, then published
// (SET); a handler reads only published paths, so it never sees one half copied.
enum : int { FREE, WRITING, SET };
struct Slot {
  std::atomic<int> state{FREE};
  char path[4096];
};
static_assert(std::atomic<int>::is_always_lock_free);

Slot g_slots[PENDING_FILES];

}  // namespace

int register_temporary_file(const char* path) {
  // A cut path would name another file: one that does not fit is not registered.
  if (std::strlen(path) >= sizeof g_slots[0].path) return -1;
  for (int i = 0; i < PENDING_FILES; ++i) {
    int free = FREE;
    if (!g_slots[i].state.compare_exchange_strong(free, WRITING)) continue;
    std::strcpy(g_slots[i].path, path);
    g_slots[i].state.store(SET);
    return i;
  }
  return -1;
}

void clear_temporary_file(int slot) {
  if (slot >= 0 && slot < PENDING_FILES) g_slots[slot].state.store(FREE);
}

void remove_pending_temporary_file() {
  for (Slot& s : g_slots)
    if (s.state.load() == SET) unlink(s.path);
}

}  // namespace kin
