// last_file.cc: the last file read, found in the descriptor table.
#include "host/progress/last_file.h"

#include <glib/gstdio.h>

#include "host/progress/open_files.h"

namespace brindle {

LastFileRead::LastFileRead(const std::string &log_dir) {
  GDir *folder = g_dir_open(log_dir.c_str(), 0, nullptr);
  if (folder == nullptr) return;
  while (const gchar *name = g_dir_read_name(folder)) {
    std::string path = log_dir + (log_dir.empty() || log_dir.back() == '/' ? "" : "/") + name;
    std::string resolved = resolved_path(path);
    if (resolved.empty() || !g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) continue;
    indexes_[resolved] = paths_.size();
    paths_.push_back(path);
  }
  g_dir_close(folder);
}

void LastFileRead::after_is_valid_log(const gchar * /*line*/, int result) {
  // A first line of another file: whatever it is, the last one ended.
  counting_ = false;
  if (result == 0) return;
  OpenFile open = find_open_file(indexes_);
  if (!open.found) return;
  found_ = true;
  counting_ = true;
  path_ = paths_[open.index];
  lines_ = 0;
}

guint64 LastFileRead::bytes() const {
  GStatBuf info;
  if (!found_ || g_stat(path_.c_str(), &info) != 0) return 0;
  return static_cast<guint64>(info.st_size);
}

}  // namespace brindle
