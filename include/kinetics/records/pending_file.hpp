#pragma once
// The temporary files of the saves in progress, so that a signal that ends the program can
// remove them: one per thread (a thread's newer save takes the place of its older one),
// at most PENDING_FILES at once across threads (more are not registered). The interrupt
// handlers read them; all storage is fixed-size.

namespace kin {

inline constexpr int PENDING_FILES = 64;

void register_temporary_file(const char* path);
void clear_temporary_file();  // this thread's

// Removes every registered temporary file; safe to call from a signal handler.
void remove_pending_temporary_file();

}  // namespace kin
