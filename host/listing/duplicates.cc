// duplicates.cc: byte-identical files, found by size and then by content.
#include "host/listing/duplicates.h"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

namespace brindle {

namespace {

// The SHA-256 of a file's bytes, empty when it cannot be read whole.
std::string content_digest(const std::string &path) {
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "";
  GChecksum *sum = g_checksum_new(G_CHECKSUM_SHA256);
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    g_checksum_update(sum, reinterpret_cast<const guchar *>(buffer), static_cast<gssize>(got));
  }
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  std::string digest = failed ? "" : g_checksum_get_string(sum);
  g_checksum_free(sum);
  return digest;
}

}  // namespace

std::vector<std::vector<size_t>> identical_files(const std::vector<std::string> &paths) {
  // Only files of one size can be the same: most sizes are the only one.
  std::map<long long, std::vector<size_t>> by_size;
  for (size_t i = 0; i < paths.size(); i++) {
    struct stat info;
    if (::stat(paths[i].c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
      continue;
    }
    by_size[static_cast<long long>(info.st_size)].push_back(i);
  }
  std::vector<std::vector<size_t>> groups;
  for (const auto &size : by_size) {
    if (size.second.size() < 2) continue;
    std::map<std::string, std::vector<size_t>> by_content;
    for (size_t i : size.second) {
      std::string digest = content_digest(paths[i]);
      if (!digest.empty()) by_content[digest].push_back(i);
    }
    for (auto &same : by_content) {
      if (same.second.size() > 1) groups.push_back(std::move(same.second));
    }
  }
  std::sort(groups.begin(), groups.end());  // each group is in order already
  return groups;
}

}  // namespace brindle
