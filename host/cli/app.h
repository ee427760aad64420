// app.h: the brindle program from its command line to its exit status:
// configuration, plug-in loading, then the command.
#ifndef BRINDLE_HOST_APP_H
#define BRINDLE_HOST_APP_H

#include "host/session/session.h"

namespace brindle {

// Runs brindle with the process's arguments and returns its exit status
// (ExitStatus of host/session/session.h). Errors go to standard error, the
// command's output to standard output or the --output file.
int run_brindle(int argc, char **argv);

}  // namespace brindle

#endif
