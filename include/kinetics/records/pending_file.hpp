#pragma once
// The temporary file of a save in progress (at most one), so that a signal that ends the
// program can remove it. The interrupt handlers read it; all storage is fixed-size.

namespace kin {

void register_temporary_file(const char* path);
void clear_temporary_file();

// Removes the registered temporary file, if any; safe to call from a signal handler.
void remove_pending_temporary_file();

}  // namespace kin
