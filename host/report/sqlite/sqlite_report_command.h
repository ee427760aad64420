// sqlite_report_command.h: brindle --format sqlite -o FILE: the engine's run
// watched for the files it reads (and, with --ledger, every rating change),
// then the database (host/report/sqlite/sqlite_report.h).
#ifndef BRINDLE_HOST_REPORT_SQLITE_SQLITE_REPORT_COMMAND_H
#define BRINDLE_HOST_REPORT_SQLITE_SQLITE_REPORT_COMMAND_H

#include "host/session/session.h"

namespace brindle {

// Runs `engine` over the session's log directory and writes the database to
// options.output_path. Returns kExitReport; kExitNoReport when there are no
// statistics or the file cannot be written (whatever was at the path then
// stands); kExitUsage when an observer module cannot be loaded.
int run_sqlite_report(Session *session, const Engine &engine);

}  // namespace brindle

#endif
