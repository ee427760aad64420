// report_output.cc: delivering a finished report.
#include "host/report/report_output.h"

#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace brindle {

bool write_report(const std::string &text, const std::string &path, std::string *error) {
  if (path.empty()) {
    errno = 0;
    size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || written != text.size()) {
      *error = std::string("cannot write the report to standard output: ") +
               std::strerror(errno != 0 ? errno : EIO);
      return false;
    }
    return true;
  }
  if (!replace_file(path, text, 0666, error)) {
    *error = "cannot write the report: " + *error;
    return false;
  }
  return true;
}

bool replace_file(const std::string &path, const std::string &text, int mode,
                  std::string *error) {
  // GLib writes a temporary file beside `path`, syncs it and renames it into
  // place; on failure it removes the temporary file.
  GError *failure = nullptr;
  if (!g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, mode, &failure)) {
    *error = failure->message;
    g_error_free(failure);
    return false;
  }
  return true;
}

}  // namespace brindle
