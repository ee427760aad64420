// explain_command.h: brindle explain PLAYER: the report's run with the
// rating watched, then every change of PLAYER's rating as text or JSON.
#ifndef BRINDLE_HOST_EXPLAIN_EXPLAIN_COMMAND_H
#define BRINDLE_HOST_EXPLAIN_EXPLAIN_COMMAND_H

#include "host/session/session.h"

namespace brindle {

// Writes the explanation of options.player. When that is a name that one
// player used in identity mode 1, sets session->explain_key to that
// player's key (the caller runs again with it) and returns kExitNoReport.
// Returns kExitReport; kExitNoReport or kExitUsage after reporting on
// standard error.
int run_explain_command(Session *session);

}  // namespace brindle

#endif
