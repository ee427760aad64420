// app.h: the brindle program from its command line to its exit status:
// configuration, plug-in loading, one run of the engine, the report.
#ifndef BRINDLE_HOST_APP_H
#define BRINDLE_HOST_APP_H

namespace brindle {

enum ExitStatus {
  kExitReport = 0,     // a report was written
  kExitNoReport = 1,   // no statistics, or the report could not be written
  kExitUsage = 2,      // usage, configuration or plug-in error
};

// Runs brindle with the process's arguments and returns its exit status.
// Errors go to standard error, the report or the parse output to standard
// output or the --output file.
int run_brindle(int argc, char **argv);

}  // namespace brindle

#endif
