// report_command.h: the plain run, brindle [LOG_DIR...]: the engine over
// the session's folders, then the text report, the JSON report or the
// database (host/report/sqlite/sqlite_report_command.h).
#ifndef BRINDLE_HOST_REPORT_REPORT_COMMAND_H
#define BRINDLE_HOST_REPORT_REPORT_COMMAND_H

#include "host/session/session.h"

namespace brindle {

// Writes the report in options.format to standard output or
// options.output_path. Returns kExitReport; kExitNoReport or kExitUsage
// after reporting on standard error.
int run_report_command(Session *session);

}  // namespace brindle

#endif
