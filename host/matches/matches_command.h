// matches_command.h: brindle matches [FILE_NAME]: every match of the
// session's folders, then the list, one scoreboard, the JSON document or
// the database.
#ifndef BRINDLE_HOST_MATCHES_MATCHES_COMMAND_H
#define BRINDLE_HOST_MATCHES_MATCHES_COMMAND_H

#include "host/session/session.h"

namespace brindle {

// Builds the matches and writes them as the options ask. Returns
// kExitReport; kExitNoReport or kExitUsage after reporting on standard
// error.
int run_matches_command(Session *session);

}  // namespace brindle

#endif
