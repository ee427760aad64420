// duplicate_logs.cc: the same log twice, among the files of a run.
#include "host/session/duplicate_logs.h"

#include <glib.h>

#include <algorithm>

#include "host/listing/duplicates.h"
#include "host/session/session.h"

namespace brindle {

// The files a run reads are listed in reading order, and the byte-identical ones are gathered into
// groups whose first file stands for the rest. identical_logs compares them by path and maps the
// resulting indices back to files; is_copy and without_copies then pass over each group's first.
// duplicate_logs keeps its groups on the session, so the file list must be settled before its
// first call.
std::string log_path(const LogFile &file) {
  gchar *path = g_build_filename(file.folder.c_str(), file.name.c_str(), nullptr);
  std::string out = path;
  g_free(path);
  return out;
}

std::vector<LogFile> folder_files(const std::string &folder) {
  std::vector<std::string> names;
  GDir *dir = g_dir_open(folder.c_str(), 0, nullptr);
  // A folder that cannot be opened gives an empty list and no error.
  if (dir != nullptr) {
    for (const gchar *name = g_dir_read_name(dir); name != nullptr; name = g_dir_read_name(dir)) {
      if (name[0] != '.') names.emplace_back(name);
    }
    g_dir_close(dir);
  }
  // Directory order is arbitrary; sorting fixes which of several identical files comes first and
  // is kept.
  std::sort(names.begin(), names.end());  // bytewise, as cmp_string
  std::vector<LogFile> files;
  for (std::string &name : names) files.push_back({folder, std::move(name)});
  return files;
}

LogGroups identical_logs(const std::vector<LogFile> &files) {
  std::vector<std::string> paths;
  for (const LogFile &file : files) paths.push_back(log_path(file));
  LogGroups groups;
  for (const std::vector<size_t> &same : identical_files(paths)) {
    groups.emplace_back();
    for (size_t i : same) groups.back().push_back(files[i]);
  }
  return groups;
}

bool is_copy(const LogGroups &groups, const std::string &folder, const std::string &name) {
  for (const std::vector<LogFile> &group : groups) {
    // Starts at 1 because the first file is the one kept: in {a, b, c} only b and c are copies.
    for (size_t i = 1; i < group.size(); i++) {
      if (group[i].folder == folder && group[i].name == name) return true;
    }
  }
  return false;
}

std::vector<LogFile> without_copies(const std::vector<LogFile> &files, const LogGroups &groups) {
  std::vector<LogFile> kept;
  for (const LogFile &file : files) {
    if (!is_copy(groups, file.folder, file.name)) kept.push_back(file);
  }
  return kept;
}

std::vector<LogFile> run_files(const Session &session) {
  if (!session.file_list) return folder_files(session.log_dir);
  std::vector<LogFile> files;
  for (const std::string &name : session.file_list->names) {
    files.push_back({session.file_list->log_dir, name});
  }
  return files;
}

const LogGroups &duplicate_logs(Session *session) {
  if (!session->duplicates) session->duplicates = identical_logs(run_files(*session));
  return *session->duplicates;
}

std::string shown_log(const Session &session, const LogFile &file) {
  // A file in the root folder shows its full path, such as /x.log, even when one folder is read.
  if (file.folder == G_DIR_SEPARATOR_S) return G_DIR_SEPARATOR_S + file.name;
  if (session.folders.size() > 1) return log_path(file);
  return file.name;
}

}  // namespace brindle
