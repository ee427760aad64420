// file_tree.cc: a folder removed depth first.
#include "host/platform/file_tree.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace brindle {

// Empties a folder by recursion before removing it; a path that is already gone counts as success.
bool remove_tree(const std::string &path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  bool ok = true;
  if (S_ISDIR(info.st_mode)) {
    GDir *listing = g_dir_open(path.c_str(), 0, nullptr);
    if (listing != nullptr) {
      while (const gchar *name = g_dir_read_name(listing)) {
        // The call stands before ok, so one failure does not keep the remaining entries from being
        // tried.
        ok = remove_tree(path + "/" + name) && ok;
      }
      g_dir_close(listing);
    }
    return rmdir(path.c_str()) == 0 && ok;
  }
  return unlink(path.c_str()) == 0 && ok;
}

}  // namespace brindle
