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
thread_local int t_slot = -1;

}  // namespace

void register_temporary_file(const char* path) {
  clear_temporary_file();
  // A cut path would name another file: one that does not fit is not registered.
  if (std::strlen(path) >= sizeof g_slots[0].path) return;
  for (int i = 0; i < PENDING_FILES; ++i) {
    int free = FREE;
    if (!g_slots[i].state.compare_exchange_strong(free, WRITING)) continue;
    std::strcpy(g_slots[i].path, path);
    g_slots[i].state.store(SET);
    t_slot = i;
    return;
  }
}

void clear_temporary_file() {
  if (t_slot < 0) return;
  g_slots[t_slot].state.store(FREE);
  t_slot = -1;
}

void remove_pending_temporary_file() {
  for (Slot& s : g_slots)
    if (s.state.load() == SET) unlink(s.path);
}

}  // namespace kin
