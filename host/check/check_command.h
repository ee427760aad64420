// check_command.h: brindle check [--strict]: which files the session's run
// reads and why the others are not, as text or JSON.
#ifndef BRINDLE_HOST_CHECK_CHECK_COMMAND_H
#define BRINDLE_HOST_CHECK_CHECK_COMMAND_H

#include "host/session/session.h"

namespace brindle {

// Writes the check of the session's folders. Returns kExitReport, or
// kExitSkipped with --strict when a file is not read; kExitUsage or
// kExitNoReport after reporting on standard error.
int run_check_command(Session *session);

}  // namespace brindle

#endif
