#pragma once
// The temporary files of the saves in progress, so that a signal that ends the program can
// remove them: at most PENDING_FILES at once across threads (more are not registered).
// The interrupt handlers read them; all storage is fixed-size.

namespace kin {

inline constexpr int PENDING_FILES = 64;

// The slot the path is registered in, -1 where none is (too long, or no slot free).
int register_temporary_file(const char* path);
void clear_temporary_file(int slot);  // -1: none

// Removes every registered temporary file; safe to call from a signal handler.
void remove_pending_temporary_file();

}  // namespace kin
