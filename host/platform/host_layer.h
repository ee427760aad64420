// host_layer.h: the settings behind the host functions of host_api.h, set by
// the brindle program from its configuration and by tests directly.
// One set per process; not thread-safe, like the plug-ins it serves.
#ifndef BRINDLE_HOST_LAYER_H
#define BRINDLE_HOST_LAYER_H

#include <functional>
#include <string>
#include <vector>

#include "host_api.h"

namespace brindle {

// Forgets every setting: nobody banned, no weights, the real file system.
void host_reset();
void host_ban_name(const std::string &name);
void host_ban_id(const std::string &id);
void host_set_weapon_weight(const std::string &weapon, double weight);

// Test seam: when set, opendir ignores the file system and lists `names`
// in this order (or fails when `fail` is true).
void host_fake_listing(const std::vector<std::string> &names, bool fail = false);

// A regular file of a listing, not named with a leading dot: a log file a
// run reads. `size` is the file's (a link's target's) when it was listed.
struct ListedFile {
  std::string name;
  guint64 size = 0;
};
// Called at the end of every listing from the file system, on the thread
// that lists, with the folder as given to opendir and its files in listing
// order. host_reset removes it.
using ListingWatcher =
    std::function<void(const std::string &folder, const std::vector<ListedFile> &files)>;
void host_watch_listings(ListingWatcher watcher);

// How often the plug-ins asked is_banned and get_weapon_weight since the
// last host_reset, how many regular files not named with a leading dot
// readdir offered from the file system (the log files a run reads), and how
// many other entries not named with a dot it met (directories, which it
// offers, and entries it passes over).
struct HostCallCounts {
  unsigned is_banned = 0;
  unsigned get_weapon_weight = 0;
  unsigned listed_files = 0;
  unsigned other_entries = 0;
};
HostCallCounts host_call_counts();

// One entry the file system listed, and what readdir made of it.
enum class ListedKind {
  kFile,         // offered: a regular file (links followed)
  kDirectory,    // offered: a directory
  kOther,        // passed over: a pipe, a socket or a device
  kUnreachable,  // passed over: stat failed (a dangling link, a loop)
};
struct ListedEntry {
  std::string name;
  ListedKind kind = ListedKind::kFile;
  unsigned mode = 0;   // st_mode, for kOther
  int stat_error = 0;  // errno of stat, for kUnreachable
};

// What one run's listing did, for brindle check: every entry in the order
// the file system gave it, and the names the engine released with
// free_list. The engine releases its list of the names it read after the
// last file, in the order it read them; a run makes no other free_list call.
struct ListingRecord {
  std::vector<ListedEntry> entries;
  std::vector<std::string> released_names;
};

// Records into *record (borrowed) until called with null; host_reset stops
// it too.
void host_record_listing(ListingRecord *record);

// A run over a chosen list of files: one file for a match, the files of a
// period, the files of several folders. The engine lists `log_dir`, sorts
// the names with cmp_string and joins each to `log_dir`; so while a list is
// set, opendir(log_dir) offers exactly `names` (each a path relative to
// log_dir, checked and recorded like a real listing's entries) and
// cmp_string orders them by their place in `names`. The run then reads the
// files in the list's order, as it would read a folder that held just them
// under names sorting that way. Every other path is listed as usual.
struct FileList {
  std::string log_dir;
  std::vector<std::string> names;  // in reading order, each listed once
};
// Serves *list (borrowed) until called with null; host_reset stops it too.
void host_serve_file_list(const FileList *list);

}  // namespace brindle

#endif
