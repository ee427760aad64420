// cli_run.cc: running the built brindle program from a test.
#include "tests/cli_run.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "tests/test_support.h"

namespace cli_run {

// Runs a program under /bin/sh and returns its exit status and output; `brindle` only supplies the
// path of the built binary and leaves the work to run_program. The input is written to a temporary
// file, and the call waits for the program to end.
Result brindle(const std::vector<std::string> &args, const std::string &input,
               const std::string &setup) {
  return run_program(BRINDLE_PLUGIN_DIR "/brindle", args, input, setup);
}

Result run_program(const std::string &program, const std::vector<std::string> &args,
                   const std::string &input, const std::string &setup) {
  testing_support::TempDir dir;
  std::string stdin_path = dir.write("stdin", input);
  // The program and its arguments arrive as $0 and "$@", so the shell never parses their text.
  // With exec, the wait status is the program's own.
  std::string command = setup + "exec \"$0\" \"$@\" < '" + stdin_path + "'";
  std::vector<const char *> argv = {"/bin/sh", "-c", command.c_str(),
                                    program.c_str()};
  for (const auto &arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  Result result;
  gchar *out = nullptr;
  gchar *err = nullptr;
  gint wait_status = 0;
  GError *error = nullptr;
  if (!g_spawn_sync(BRINDLE_SOURCE_DIR, const_cast<gchar **>(argv.data()), nullptr,
                    G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &wait_status, &error)) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return result;
  }
  result.out = out;
  result.err = err;
  g_free(out);
  g_free(err);
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  return result;
}

}  // namespace cli_run
