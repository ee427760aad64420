// site_test_kit.h: what the site's tests share: a file's bytes, and the
// built brindle run in the source folder, so the sample paths resolve.
#ifndef BRINDLE_HOST_SITE_SITE_TEST_KIT_H
#define BRINDLE_HOST_SITE_SITE_TEST_KIT_H

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace site_test_kit {

inline std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Result {
  int status = -1;
  std::string err;
};

// `env`: NAME=VALUE entries put over the test's environment.
inline Result brindle(const std::vector<std::string> &args,
                      const std::vector<std::string> &env = {}) {
  std::vector<const char *> argv = {BRINDLE_PLUGIN_DIR "/brindle"};
  for (const auto &arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  gchar **envp = g_get_environ();
  for (const std::string &entry : env) {
    size_t equals = entry.find('=');
    envp = g_environ_setenv(envp, entry.substr(0, equals).c_str(),
                            entry.substr(equals + 1).c_str(), TRUE);
  }
  Result result;
  gchar *err = nullptr;
  gint wait_status = 0;
  GError *error = nullptr;
  bool ran = g_spawn_sync(BRINDLE_SOURCE_DIR, const_cast<gchar **>(argv.data()), envp,
                          G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr, nullptr, &err,
                          &wait_status, &error);
  g_strfreev(envp);
  if (!ran) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return result;
  }
  result.err = err != nullptr ? err : "";
  g_free(err);
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return result;
}

}  // namespace site_test_kit

#endif
