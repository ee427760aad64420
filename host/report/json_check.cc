// json_check.cc: test helper that checks JSON with Python's strict reader.
#include "host/report/json_check.h"

#include <glib.h>

#include "tests/test_support.h"

namespace json_check {

// Writes a document to a temporary directory, runs a Python script on it and hands back the
// script's output, or its error text when it fails; has_line then looks for one whole line in that
// output.
bool flatten(const std::string &json, std::string *out) {
  testing_support::TempDir dir;
  std::string path = dir.write("report.json", json);
  std::string script = BRINDLE_SOURCE_DIR "/host/report/testdata/flatten_json.py";
  const gchar *argv[] = {"python3", script.c_str(), path.c_str(), nullptr};
  gchar *standard_out = nullptr;
  gchar *standard_err = nullptr;
  gint status = 0;
  GError *error = nullptr;
  bool ran = g_spawn_sync(nullptr, const_cast<gchar **>(argv), nullptr, G_SPAWN_SEARCH_PATH,
                          nullptr, nullptr, &standard_out, &standard_err, &status, &error);
  // The process could not be started, so there is no output to free, only the error.
  if (!ran) {
    *out = error->message;
    g_error_free(error);
    return false;
  }
  bool ok = g_spawn_check_wait_status(status, nullptr);
  *out = ok ? standard_out : standard_err;
  g_free(standard_out);
  g_free(standard_err);
  return ok;
}

bool has_line(const std::string &flat, const std::string &expected) {
  // The newline put in front lets the first line match too.
  return ("\n" + flat).find("\n" + expected + "\n") != std::string::npos;
}

}  // namespace json_check
