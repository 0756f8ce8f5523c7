#pragma once
// The pause: a message line, then a wait for the Enter key. On a terminal the keys are
// read one by one without echo and the terminal modes are restored on every way out;
// from a file or a pipe the pause consumes input up to and including the next line end.

#include "console/console.hpp"

namespace kin {

inline constexpr const char* PAUSE_PROMPT = "('Press <Enter> to continue . . .')";

void pause(Console& con, const char* message_format = PAUSE_PROMPT);

// Signal handlers for SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE that restore the
// terminal and remove a pending temporary file, then end the program with the signal's
// default action. SIGXFSZ is ignored: a write beyond the file size limit fails instead.
void install_interrupt_handlers();

}  // namespace kin
