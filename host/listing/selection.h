// selection.h: which files a run reads and in which order, when it is not
// simply every file of one folder: the files of several folders in the
// order of their first line's time, and the files of a period. Every
// command builds its run's listing here (file_list.h serves it), so all of
// them read the same files alike.
#ifndef BRINDLE_HOST_LISTING_SELECTION_H
#define BRINDLE_HOST_LISTING_SELECTION_H

#include <glib.h>

#include <ctime>
#include <string>
#include <vector>

#include "host/listing/file_list.h"
#include "host_config.h"
#include "plugin_api.h"

namespace brindle {

// One folder of logs: a game server's, named for the reader.
struct ServerFolder {
  std::string name;
  std::string path;
};

// Folders given by path alone (on a command line) are named by their base
// names, made unique by a suffix "-2", "-3" ... and kept to letters,
// digits, '.', '-' and '_' (other bytes become '_'), so that a name can
// name a folder of the site.
std::vector<ServerFolder> folders_named_by_base_name(const std::vector<std::string> &paths);

// A period [since, until); a side not given is open.
struct Period {
  bool has_since = false;
  std::time_t since = 0;
  bool has_until = false;
  std::time_t until = 0;
  std::string since_text;  // as the user wrote them
  std::string until_text;

  bool given() const { return has_since || has_until; }
  bool holds(std::time_t t) const {
    return (!has_since || t >= since) && (!has_until || t < until);
  }
};

// Reads the time of a file's first line as the run reads the line: the
// first read of at most 511 bytes, converted by logscan's parse_timestamp
// with the run's configuration. With `skip_byte_order_mark` (the
// accept_partial_logs setting) a UTF-8 byte-order mark before the line is
// left out, and comment lines ('#') before it are passed over, as the run
// passes them over.
struct FirstLineClock {
  ParseTimestampFn parse_timestamp = nullptr;
  HostConfig *config = nullptr;
  bool skip_byte_order_mark = false;

  // True with the time in *time; false when the file cannot be opened, is
  // empty, or its first line has no valid time. Not re-entrant (logscan is
  // not); never called while a run is going on.
  bool first_time(const std::string &path, gint32 *time) const;
};

// What a selection did with one folder.
struct FolderScope {
  std::string name;
  std::string path;
  unsigned files = 0;  // the files selected from it (read by the run)
};

// What a run over a selection reads, for the report's header, check and
// the JSON root.
struct RunScope {
  std::vector<FolderScope> folders;  // in the order given
  Period period;
  unsigned outside_period = 0;  // files with a valid time outside it
  std::vector<LogFile> no_time; // files left out: no valid time on line 1

  bool several_folders() const { return folders.size() > 1; }
};

struct Selection {
  std::vector<LogFile> files;  // in reading order
  RunScope scope;
};

// Selects from the regular files of `folders` (names not starting with a
// dot) those whose first line's time lies in `period`; a file without a
// valid time there is left out. One folder keeps the order cmp_string gives
// its names, as a run over a folder holding just the selected files would,
// unless `by_time` (file_order = time); several are read in the order of
// the first line's time, ties broken by the folders' order, then by the
// names' bytes. Returns false with a message naming the folder in *error
// when a folder cannot be listed.
bool select_files(const std::vector<ServerFolder> &folders, const Period &period,
                  const FirstLineClock &clock, Selection *selection, std::string *error,
                  bool by_time = false);

// The same from files whose first-line times are already known (times[i]
// for the i-th file of `folders`' listings, -1 without one): the site
// selects many periods from one reading of the first lines.
struct TimedFile {
  size_t folder = 0;  // index into the folders
  std::string name;
  bool has_time = false;
  gint32 time = 0;
};
bool list_timed_files(const std::vector<ServerFolder> &folders, const FirstLineClock &clock,
                      std::vector<TimedFile> *files, std::string *error);
Selection select_timed(const std::vector<ServerFolder> &folders,
                       const std::vector<TimedFile> &files, const Period &period,
                       bool by_time = false);

}  // namespace brindle

#endif
