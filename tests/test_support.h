// test_support.h: what the tests share: loading the real plug-ins with our
// host layer, temporary log directories, log-line prefixes and capture of
// GLib's error stream.
#ifndef BRINDLE_TEST_SUPPORT_H
#define BRINDLE_TEST_SUPPORT_H

#include <ctime>
#include <string>
#include <vector>

#include "host_api.h"
#include "host_config.h"
#include "parsed_event.h"
#include "plugin_api.h"
#include "stats.h"
#include "tests/plugin_set.h"

namespace testing_support {

// Full path of a plug-in of the build ("logscan", "tallier", "ranker").
std::string plugin_path(const std::string &name);

// Opens a module (fails the test when it cannot) and looks up a symbol.
GModule *open_module(const std::string &path);
void *symbol(GModule *module, const char *name);

// The three plug-ins loaded as the host loads them (a failure to load fails
// the test), with the defaults of PluginSet. Resets the host layer.
struct Plugins : PluginSet {
  Plugins();
  ~Plugins();

  // generate_stats over `dir` with `config`.
  GameStats *generate(const std::string &dir, GameStats *previous = nullptr);
  void free(GameStats *stats);
};

// The whole content of the file at `path`; fails the test when it cannot
// be read.
std::string read_file(const std::string &path);

// A temporary folder, removed with everything in it at destruction.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  // Writes `content` to `name` inside the folder; returns the full path.
  std::string write(const std::string &name, const std::string &content) const;
  std::string path;
};

// The 25-byte time prefix of a log line for calendar time `t` in local time,
// e.g. "L 12/22/2026 - 16:15:45: ".
std::string prefix(std::time_t t);
// A whole log line: prefix(t) + body + "\n".
std::string line(std::time_t t, const std::string &body);
// A log file's first line that is accepted: "Log file started (...)".
std::string log_start(std::time_t t);
// A fixed base time for tests: 2026-06-15 12:00:00 local time.
std::time_t base_time();

// Collects what GLib prints with g_printerr (and g_print) while alive.
struct CaptureGlibOutput {
  CaptureGlibOutput();
  ~CaptureGlibOutput();
  std::string err() const;
  std::string out() const;
};

}  // namespace testing_support

#endif
