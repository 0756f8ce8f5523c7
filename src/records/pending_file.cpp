#include "kinetics/records/pending_file.hpp"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace kin {
namespace {

char g_temporary[4096];
volatile sig_atomic_t g_temporary_set = 0;

}  // namespace

void register_temporary_file(const char* path) {
  g_temporary_set = 0;
  // A cut path would name another file: one that does not fit is not registered.
  if (std::strlen(path) >= sizeof g_temporary) return;
  std::strcpy(g_temporary, path);
  g_temporary_set = 1;
}

void clear_temporary_file() { g_temporary_set = 0; }

void remove_pending_temporary_file() {
  if (g_temporary_set) unlink(g_temporary);
}

}  // namespace kin
