// open_files.h: which of a set of files this process has open, and how far
// its descriptor has read into it. Read from the operating system (Linux's
// /proc/self/fd and /proc/self/fdinfo), so it tells how far a plug-in has
// come in a file without looking into the plug-in; it runs on any thread.
#ifndef BRINDLE_HOST_OPEN_FILES_H
#define BRINDLE_HOST_OPEN_FILES_H

#include <glib.h>

#include <cstddef>
#include <string>
#include <unordered_map>

namespace brindle {

// The path as the descriptor table shows it: absolute, links resolved.
// Empty when it cannot be resolved.
std::string resolved_path(const std::string &path);

struct OpenFile {
  bool found = false;
  size_t index = 0;       // the file's value in the map
  guint64 position = 0;   // its descriptor's offset: what was read, and
                          // what buffered reading has fetched ahead
};

// Of the files in `indexes` (resolved path -> index), the open one with the
// highest index; found is false when none is open or /proc cannot be read.
OpenFile find_open_file(const std::unordered_map<std::string, size_t> &indexes);

}  // namespace brindle

#endif
