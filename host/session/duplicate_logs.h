// duplicate_logs.h: the run's byte-identical files (host/listing/
// duplicates.h) as a session finds them: from the files its run reads, in
// their order, so that the first of each group is the one read first.
#ifndef BRINDLE_HOST_SESSION_DUPLICATE_LOGS_H
#define BRINDLE_HOST_SESSION_DUPLICATE_LOGS_H

#include <string>
#include <vector>

#include "host/listing/file_list.h"

namespace brindle {

struct Session;

using LogGroups = std::vector<std::vector<LogFile>>;

// Every entry of `folder` a run lists (names not beginning with a dot),
// in the order it reads them.
std::vector<LogFile> folder_files(const std::string &folder);

// The files the session's run reads, in its order: its file list, or
// every entry of log_dir.
std::vector<LogFile> run_files(const Session &session);

// A file's path.
std::string log_path(const LogFile &file);

// The groups of byte-identical files among `files`, in their order.
LogGroups identical_logs(const std::vector<LogFile> &files);

// `files` without the copies of `groups` (every file of a group but its
// first).
std::vector<LogFile> without_copies(const std::vector<LogFile> &files, const LogGroups &groups);

// True when `file` is a copy in `groups`.
bool is_copy(const LogGroups &groups, const std::string &folder, const std::string &name);

// The session's groups: those found when skip_duplicate_logs made the run's
// list, or else those among the files its run reads (its file list, or all
// of log_dir), found once.
const LogGroups &duplicate_logs(Session *session);

// A file as check and the report name it: its name in a folder of its
// own, its path when the run reads several folders.
std::string shown_log(const Session &session, const LogFile &file);

}  // namespace brindle

#endif
