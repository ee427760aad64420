// cli_run.h: test helper that runs the built brindle program in the source
// folder (so the sample paths resolve) and collects what it printed.
#ifndef BRINDLE_TESTS_CLI_RUN_H
#define BRINDLE_TESTS_CLI_RUN_H

#include <string>
#include <vector>

namespace cli_run {

struct Result {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Runs brindle with `args`; `input` becomes its standard input. `setup` is
// shell text run just before brindle takes the shell's place (a ulimit, a
// trap), or empty.
Result brindle(const std::vector<std::string> &args, const std::string &input = "",
               const std::string &setup = "");
// The same with another program, e.g. a copy of brindle elsewhere.
Result run_program(const std::string &program, const std::vector<std::string> &args,
                   const std::string &input = "", const std::string &setup = "");

}  // namespace cli_run

#endif
