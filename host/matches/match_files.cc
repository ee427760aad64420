// match_files.cc: the files that are matches, their keys and page names.
#include "host/matches/match_files.h"

#include <glib/gstdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace brindle {

namespace {

// Fills the size and modification time of `source`; false when the file
// cannot be reached or is not a regular file.
bool stat_source(MatchSource *source) {
  // folder and name must be set before the call; size and mtime are changed only on success.
  gchar *path = g_build_filename(source->folder.c_str(), source->name.c_str(), nullptr);
  GStatBuf info;
  // g_stat follows links, so a link to a regular file counts and a folder does not.
  bool regular = g_stat(path, &info) == 0 && S_ISREG(info.st_mode);
  g_free(path);
  if (!regular) return false;
  source->size = static_cast<guint64>(info.st_size);
  // Seconds and nanoseconds become one count of microseconds: 2 s and 500000000 ns give 2500000.
  source->mtime =
      static_cast<gint64>(info.st_mtim.tv_sec) * G_USEC_PER_SEC + info.st_mtim.tv_nsec / 1000;
  return true;
}

}  // namespace

// The result may be shorter than files, so positions in the two lists need not agree.
std::vector<MatchSource> match_sources_of(const std::vector<LogFile> &files,
                                          const std::vector<ServerFolder> &folders) {
  std::vector<MatchSource> sources;
  for (const LogFile &file : files) {
    MatchSource source;
    source.folder = file.folder;
    source.name = file.name;
    if (folders.size() > 1) {
      for (const ServerFolder &folder : folders) {
        // The folder is recognised by its path text, so file.folder must be spelled just as in
        // folders.
        if (folder.path == file.folder) source.server = folder.name;
      }
    }
    if (stat_source(&source)) sources.push_back(std::move(source));
  }
  return sources;
}

// *sources is cleared only once the folder is open; on failure it keeps its old content.
bool list_match_sources(const std::string &folder, std::vector<MatchSource> *sources,
                        std::string *error) {
  GError *failure = nullptr;
  GDir *dir = g_dir_open(folder.c_str(), 0, &failure);
  if (dir == nullptr) {
    *error = failure->message;
    g_error_free(failure);
    return false;
  }
  sources->clear();
  while (const gchar *name = g_dir_read_name(dir)) {
    if (name[0] == '.') continue;
    MatchSource source;
    source.folder = folder;
    source.name = name;
    if (stat_source(&source)) sources->push_back(std::move(source));
  }
  g_dir_close(dir);
  // The engine sorts the names with the host's cmp_string: their bytes.
  std::sort(sources->begin(), sources->end(), [](const MatchSource &a, const MatchSource &b) {
    // strcmp compares bytes whatever the locale is, so "B.log" comes before "a.log".
    return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
  });
  return true;
}

std::string match_key(const std::string &server, const std::string &file) {
  return server.empty() ? file : server + "/" + file;
}

std::string match_key(const MatchSource &source) { return match_key(source.server, source.name); }

// Tries whole keys first, then bare names. The pointer leads into sources and is valid only while
// that vector is unchanged.
const MatchSource *find_match_source(const std::vector<MatchSource> &sources,
                                     const std::string &file_name) {
  for (const MatchSource &source : sources) {
    if (!source.server.empty() && match_key(source) == file_name) return &source;
  }
  // The base name lets "logs/a.log" find "a.log"; GLib allocates it, hence the copy and the
  // g_free.
  gchar *base = g_path_get_basename(file_name.c_str());
  std::string wanted = base;
  g_free(base);
  const MatchSource *found = nullptr;
  for (const MatchSource &source : sources) {
    if (source.name != wanted) continue;
    if (found != nullptr) return nullptr;  // one name on several servers
    found = &source;
  }
  return found;
}

std::string engine_path(const MatchSource &source) {
  const std::string &dir = source.folder;
  // A folder given as "logs/" must not get a second separator, or the path would differ from the
  // engine's.
  bool has_separator = !dir.empty() && dir.back() == G_DIR_SEPARATOR;
  return dir + (has_separator ? "" : G_DIR_SEPARATOR_S) + source.name;
}

// Different keys can end in the same stem: "a/b.log" and "a_b.log" give "a_b.log.html" and
// "a_b.log-2.html". The names depend on the order of the keys.
std::vector<std::string> match_page_names(const std::vector<std::string> &keys) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (const std::string &key : keys) {
    std::string stem;
    for (char c : key) {
      // Works on bytes, so a two-byte UTF-8 letter becomes two underscores.
      bool kept = g_ascii_isalnum(c) || c == '-' || c == '_' || c == '.';
      stem += kept ? c : '_';
    }
    std::string name = stem + ".html";
    // Candidates are checked against all names given so far, including those that already carry a
    // suffix.
    for (unsigned n = 2; taken.count(name) != 0; n++) name = stem + "-" + std::to_string(n) + ".html";
    taken.insert(name);
    names.push_back(name);
  }
  return names;
}

}  // namespace brindle
