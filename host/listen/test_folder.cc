// test_folder.cc: reading back what the collector wrote.
#include "host/listen/test_folder.h"

#include <glib.h>
#include <signal.h>

#include <algorithm>

namespace test_folder {

std::string file_text(const std::string &path) {
  gchar *text = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &text, &length, nullptr)) return "(missing)";
  // Built from the length, not up to the first zero byte, so binary content comes back whole.
  std::string result(text, length);
  g_free(text);
  return result;
}

std::vector<std::string> entries(const std::string &folder) {
  std::vector<std::string> names;
  GDir *dir = g_dir_open(folder.c_str(), 0, nullptr);
  if (dir == nullptr) return names;
  while (const gchar *name = g_dir_read_name(dir)) names.push_back(name);
  g_dir_close(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> texts(const std::string &folder) {
  std::vector<std::string> result;
  for (const std::string &name : entries(folder)) result.push_back(file_text(folder + "/" + name));
  return result;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  getrlimit(RLIMIT_FSIZE, &saved_);
  // Ignored before the limit drops: the default action of SIGXFSZ ends the process, whereas with
  // it ignored the write just returns an error.
  old_handler_ = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved_;
  // Only the soft limit is lowered. The hard limit stays, since an unprivileged process could not
  // raise it again in the destructor.
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  // The limit goes back first, so the old handler is never in force under the lowered limit.
  setrlimit(RLIMIT_FSIZE, &saved_);
  signal(SIGXFSZ, old_handler_);
}

}  // namespace test_folder
