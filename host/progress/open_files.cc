// open_files.cc: open files and their offsets from /proc/self (Linux).
#include "host/progress/open_files.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace brindle {

namespace {

// The "pos:" field of /proc/self/fdinfo/FD, in decimal.
bool read_position(const std::string &fd, guint64 *position) {
  gchar *info = nullptr;
  if (!g_file_get_contents(("/proc/self/fdinfo/" + fd).c_str(), &info, nullptr, nullptr)) {
    return false;
  }
  bool ok = false;
  if (const char *pos = std::strstr(info, "pos:")) {
    gchar *end = nullptr;
    guint64 value = g_ascii_strtoull(pos + 4, &end, 10);
    ok = end != pos + 4;
    if (ok) *position = value;
  }
  g_free(info);
  return ok;
}

}  // namespace

std::string resolved_path(const std::string &path) {
  char *resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return "";
  std::string out = resolved;
  std::free(resolved);
  return out;
}

OpenFile find_open_file(const std::unordered_map<std::string, size_t> &indexes) {
  OpenFile open;
  GDir *fds = g_dir_open("/proc/self/fd", 0, nullptr);
  if (fds == nullptr) return open;
  char target[PATH_MAX];
  while (const gchar *fd = g_dir_read_name(fds)) {
    std::string link = std::string("/proc/self/fd/") + fd;
    ssize_t length = readlink(link.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target) continue;
    auto found = indexes.find(std::string(target, static_cast<size_t>(length)));
    if (found == indexes.end() || (open.found && found->second < open.index)) continue;
    // The descriptor may close (and its number be reused) meanwhile; the
    // caller bounds the offset by the file's size.
    guint64 position = 0;
    if (!read_position(fd, &position)) continue;
    open.found = true;
    open.index = found->second;
    open.position = position;
  }
  g_dir_close(fds);
  return open;
}

}  // namespace brindle
