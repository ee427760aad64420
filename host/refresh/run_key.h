// run_key.h: what decides the result of a kept run, and whether a later
// build may continue it. A kept run may be continued only when the build
// would read the same files, unchanged and in the same order, up to the
// last file the kept run read, and then only files after it, under the
// same configuration and the same plug-ins; any other build is made in
// full, for a reason said in one line.
#ifndef BRINDLE_HOST_REFRESH_RUN_KEY_H
#define BRINDLE_HOST_REFRESH_RUN_KEY_H

#include <glib.h>

#include <string>
#include <vector>

namespace brindle {

struct KeyFile {
  std::string path;
  gint64 size = -1;     // -1: the file could not be examined
  gint64 modified = 0;  // modification time, in nanoseconds
  bool read = false;    // the run accepted it and read its lines
};

struct RunKey {
  std::string configuration;  // the settings that change what a run counts
  std::string plugins;        // the plug-ins' and the program's files
  std::vector<KeyFile> files;  // every file the run was given, in its order
};

// The files at `paths` as they are now (read left false).
std::vector<KeyFile> examine_files(const std::vector<std::string> &paths);

// The key as text, and back. read_run_key returns false with the reason
// for a text that is not a whole key.
std::string run_key_text(const RunKey &key);
bool read_run_key(const std::string &text, RunKey *key, std::string *error);

struct Continuation {
  bool resume = false;
  // The first file of `now` the continuing run reads (with resume).
  size_t first_new = 0;
  // Why the build is made in full (without resume), one line.
  std::string reason;
};

// Whether the build keyed `now` may continue the run keyed `kept`.
Continuation compare_run_keys(const RunKey &kept, const RunKey &now);

}  // namespace brindle

#endif
