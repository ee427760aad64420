// check_run.h: brindle check's run. One run of the engine over the log
// directory, the same as a report's, watched from three places: the host's
// listing (what it offered and passed over, and the names the engine went
// through), the parse observer (the run's acceptance of each first line and
// every piece it read) and the error stream (the files it could not open).
// The files' verdicts are the run's; only the reasons for a rejection are
// worked out afterwards (first_line.h).
#ifndef BRINDLE_HOST_CHECK_RUN_H
#define BRINDLE_HOST_CHECK_RUN_H

#include <functional>
#include <string>

#include "host/check/check_report.h"
#include "host/check/first_line.h"
#include "host/observe/log_dialect.h"
#include "host/observe/observers.h"
#include "host_config.h"
#include "plugin_api.h"

namespace brindle {

struct CheckInputs {
  // run_check subscribes its recorder here; `run` installs them (with what
  // else the command subscribed) and runs the engine once over log_dir,
  // returning the tree, or null after saying why there is none.
  Observers *observers = nullptr;
  std::function<GameStats *()> run;
  FreeStatsFn release = nullptr;
  HostConfig *config = nullptr;  // the run's; read for the reasons
  std::string log_dir;
  FirstLineParser parser;  // the real logscan's, for the reasons
  // The run's dialect, subscribed by `run` (its options say what it does),
  // or null when there is none.
  const LogDialect *dialect = nullptr;
};

// The folder hint when the dialect is off and at least 10 lines, and one
// in 20 of the lines read, look like the standard server log format.
extern const char kDialectHint[];
// The advice of the folder hint when the files' names and times are in
// different orders.
extern const char kTimeOrderAdvice[];

enum class CheckStatus {
  kDone,
  kNoRun,    // the run gave no tree (the directory cannot be opened ...)
  kChanged,  // the files changed while they were checked (*error says how)
};

// Runs the engine once through inputs.run and fills *report. Not
// re-entrant: it holds the host layer's listing record and the error
// stream's tap while the engine runs.
CheckStatus run_check(const CheckInputs &inputs, CheckReport *report, std::string *error);

}  // namespace brindle

#endif
