// init_command.h: brindle init [LOG_DIR] [-o FILE] [--force]: a
// configuration that fits the logs of the session's folder
// (host/init/init_config.h).
#ifndef BRINDLE_HOST_INIT_INIT_COMMAND_H
#define BRINDLE_HOST_INIT_INIT_COMMAND_H

#include "host/session/session.h"

namespace brindle {

// Writes the configuration to standard output or options.output_path
// (an existing file only with --force) and each choice with its reason to
// standard error. Returns kExitReport; kExitNoReport or kExitUsage after
// reporting on standard error.
int run_init_command(Session *session);

}  // namespace brindle

#endif
