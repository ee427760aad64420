// match_files.h: which files are matches and how each is named. One
// accepted log file is one match; it is known by its base name (the match
// key), which is also what `brindle matches FILE_NAME` looks up and what
// the site's page name is made from. Everything that names a match goes
// through here, so that a further part of the key (a server) is added in
// one place.
#ifndef BRINDLE_HOST_MATCHES_MATCH_FILES_H
#define BRINDLE_HOST_MATCHES_MATCH_FILES_H

#include <glib.h>

#include <string>
#include <vector>

#include "host/listing/file_list.h"
#include "host/listing/selection.h"

namespace brindle {

// One log file of a folder, as a run would read it.
struct MatchSource {
  std::string folder;  // as the user gave it
  std::string name;    // the file's name in the folder
  // In a run over several folders the name of the file's server, which is
  // part of the key; empty otherwise.
  std::string server;
  guint64 size = 0;
  gint64 mtime = 0;    // modification time, microseconds
};

// The files a run over `folder` reads (regular files, links followed, not
// named with a leading dot), in the order the run reads them. Returns
// false with the reason in *error when the folder cannot be listed.
bool list_match_sources(const std::string &folder, std::vector<MatchSource> *sources,
                        std::string *error);

// The chosen files of a run over several folders or a period, in the
// order given; a file that is gone is left out. With more than one of
// `folders` every source names its server.
std::vector<MatchSource> match_sources_of(const std::vector<LogFile> &files,
                                          const std::vector<ServerFolder> &folders);

// The match key of a source: its name, and before it its server's and a
// '/' when it has one ("main/L00000001.log"), since every collector
// folder begins at the same file name.
std::string match_key(const MatchSource &source);
// The same for a match already built.
std::string match_key(const std::string &server, const std::string &file);

// The source whose key is `file_name`, or else the one source whose name
// is `file_name`'s last part (a bare name, or a path); null when there is
// none, or several servers have such a file.
const MatchSource *find_match_source(const std::vector<MatchSource> &sources,
                                     const std::string &file_name);

// The path the engine gives the file while it reads it (its file_path):
// the folder and the name joined as the engine joins them.
std::string engine_path(const MatchSource &source);

// Page names for the keys, in order: "<name>.html" with every byte of the
// key but ASCII letters, digits, '-', '_' and '.' replaced by '_', made
// unique by "-2", "-3", ... before ".html" in the order given.
std::vector<std::string> match_page_names(const std::vector<std::string> &keys);

}  // namespace brindle

#endif
