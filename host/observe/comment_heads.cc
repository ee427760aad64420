// comment_heads.cc: the first timed line after a file's comments.
#include "host/observe/comment_heads.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>

namespace brindle {

std::vector<std::string> run_paths(const std::string &folder,
                                   const std::vector<std::string> *names) {
  std::vector<std::string> paths;
  if (names != nullptr) {
    for (const std::string &name : *names) {
      gchar *path = g_build_filename(folder.c_str(), name.c_str(), nullptr);
      paths.emplace_back(path);
      g_free(path);
    }
    return paths;
  }
  GDir *dir = g_dir_open(folder.c_str(), 0, nullptr);
  if (dir == nullptr) return paths;
  std::vector<std::string> listed;
  for (const gchar *name = g_dir_read_name(dir); name != nullptr; name = g_dir_read_name(dir)) {
    if (name[0] != '.') listed.emplace_back(name);
  }
  g_dir_close(dir);
  std::sort(listed.begin(), listed.end());
  for (const std::string &name : listed) {
    gchar *path = g_build_filename(folder.c_str(), name.c_str(), nullptr);
    paths.emplace_back(path);
    g_free(path);
  }
  return paths;
}

void note_comment_heads(const std::vector<std::string> &paths, LogDialect *dialect) {
  char line[512];
  for (const std::string &path : paths) {
    if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) continue;
    FILE *file = std::fopen(path.c_str(), "r");
    if (file == nullptr) continue;
    if (std::fgets(line, sizeof line, file) != nullptr &&
        without_byte_order_mark(line)[0] == '#') {
      std::string first = without_byte_order_mark(line);
      while (std::fgets(line, sizeof line, file) != nullptr) {
        const char *read = without_byte_order_mark(line);
        if (read[0] == '#') continue;
        dialect->note_comment_head(first, read);
        break;
      }
    }
    std::fclose(file);
  }
}

}  // namespace brindle
