// selection.cc: choosing and ordering the files of a run.
#include "host/listing/selection.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace brindle {

std::vector<ServerFolder> folders_named_by_base_name(const std::vector<std::string> &paths) {
  std::vector<ServerFolder> folders;
  for (const std::string &path : paths) {
    gchar *base = g_path_get_basename(path.c_str());
    std::string name = base;
    g_free(base);
    for (char &c : name) {
      // The test is ASCII only and goes byte by byte, so a two-byte UTF-8 letter becomes two
      // underscores.
      if (!g_ascii_isalnum(c) && c != '.' && c != '-' && c != '_') c = '_';
    }
    // No name is empty or starts with a dot: the path "." gives "logs.".
    if (name.empty() || name[0] == '.') name = "logs" + name;
    std::string unique = name;
    // Paths /a/logs, /b/logs and /c/logs become "logs", "logs-2" and "logs-3". The search looks
    // through the names already given out, so a suffixed name that an earlier folder holds is
    // passed over too.
    for (unsigned n = 2;; n++) {
      bool taken = false;
      for (const ServerFolder &folder : folders) taken = taken || folder.name == unique;
      if (!taken) break;
      unique = name + "-" + std::to_string(n);
    }
    folders.push_back({unique, path});
  }
  return folders;
}

bool FirstLineClock::first_time(const std::string &path, gint32 *time) const {
  // The run opens its files in text mode and reads at most 511 bytes.
  std::FILE *file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  char line[512];
  bool got = std::fgets(line, sizeof line, file) != nullptr;
  const char *start = line;
  if (got && skip_byte_order_mark && std::strncmp(start, "\xEF\xBB\xBF", 3) == 0) start += 3;
  // A partial log read from its first line after its comments.
  while (got && skip_byte_order_mark && start[0] == '#') {
    // Reaching the end of the file among the comments clears got, and the file then counts as
    // having no time.
    got = std::fgets(line, sizeof line, file) != nullptr;
    start = line;
    if (got && std::strncmp(start, "\xEF\xBB\xBF", 3) == 0) start += 3;
  }
  std::fclose(file);
  if (!got || parse_timestamp == nullptr) return false;
  gint32 t = -1;
  // Starting from -1 means a parser that reports success without setting t is still refused. *time
  // is written only when the result is true.
  if (parse_timestamp(start, &t, config) == 0 || t < 0) return false;
  *time = t;
  return true;
}

bool list_timed_files(const std::vector<ServerFolder> &folders, const FirstLineClock &clock,
                      std::vector<TimedFile> *files, std::string *error) {
  // On failure the list may already hold the files of earlier folders, so it is complete only when
  // the result is true.
  files->clear();
  for (size_t index = 0; index < folders.size(); index++) {
    const std::string &path = folders[index].path;
    GError *failure = nullptr;
    GDir *dir = g_dir_open(path.c_str(), 0, &failure);
    if (dir == nullptr) {
      *error = "cannot read the log folder \"" + path + "\"" +
               (folders.size() < 2 ? "" : " of server \"" + folders[index].name + "\"") +
               ": " + failure->message;
      // The message was copied into *error above, so the GError can be freed now.
      g_error_free(failure);
      return false;
    }
    std::vector<std::string> names;
    while (const gchar *name = g_dir_read_name(dir)) {
      if (name[0] == '.') continue;
      // Links are followed; what is not a regular file is no log.
      std::string full = path + G_DIR_SEPARATOR_S + name;
      struct stat info;
      if (::stat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      names.emplace_back(name);
    }
    g_dir_close(dir);
    // g_dir_read_name gives no fixed order. This byte order is what select_timed builds on,
    // because it never sorts by name itself.
    std::sort(names.begin(), names.end(),
              [](const std::string &a, const std::string &b) {
                return std::strcmp(a.c_str(), b.c_str()) < 0;
              });
    for (std::string &name : names) {
      TimedFile file;
      // An index, not a path: select_timed must be given the same folders in the same order.
      file.folder = index;
      file.has_time = clock.first_time(path + G_DIR_SEPARATOR_S + name, &file.time);
      // Moved only after first_time has used the name to build the path.
      file.name = std::move(name);
      files->push_back(std::move(file));
    }
  }
  return true;
}

// Sorts each file into one of three outcomes: listed in no_time, counted in outside_period, or
// chosen and counted for its folder. The chosen ones are then ordered and turned into folder and
// name pairs.
Selection select_timed(const std::vector<ServerFolder> &folders,
                       const std::vector<TimedFile> &files, const Period &period, bool by_time) {
  Selection selection;
  RunScope &scope = selection.scope;
  scope.period = period;
  for (const ServerFolder &folder : folders) scope.folders.push_back({folder.name, folder.path, 0});
  std::vector<const TimedFile *> chosen;
  for (const TimedFile &file : files) {
    // Checked before the period, because file.time means nothing without has_time; such a file is
    // left out whatever the period is.
    if (!file.has_time) {
      scope.no_time.push_back({folders[file.folder].path, file.name});
    } else if (!period.holds(file.time)) {
      scope.outside_period++;
    } else {
      // The pointers refer to elements of files, which stays unchanged for the whole call.
      chosen.push_back(&file);
      scope.folders[file.folder].files++;
    }
  }
  // Within a folder the files are already in cmp_string's order; several
  // folders (or one, by_time) are merged by time, the folders' order, then
  // that order.
  if (folders.size() > 1 || by_time) {
    // Stability keeps the name order for files equal in both time and folder. With times 100 in
    // folder 1, 100 in folder 0 and 50 in folder 1, the order is the 50, then folder 0's file,
    // then folder 1's.
    std::stable_sort(chosen.begin(), chosen.end(), [](const TimedFile *a, const TimedFile *b) {
      if (a->time != b->time) return a->time < b->time;
      return a->folder < b->folder;
    });
  }
  for (const TimedFile *file : chosen) {
    selection.files.push_back({folders[file->folder].path, file->name});
  }
  return selection;
}

bool select_files(const std::vector<ServerFolder> &folders, const Period &period,
                  const FirstLineClock &clock, Selection *selection, std::string *error,
                  bool by_time) {
  std::vector<TimedFile> files;
  // When a folder cannot be read, *selection keeps its former value and *error names the folder.
  if (!list_timed_files(folders, clock, &files, error)) return false;
  *selection = select_timed(folders, files, period, by_time);
  return true;
}

}  // namespace brindle
