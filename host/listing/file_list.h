// file_list.h: runs over a chosen list of log files (one file for a match,
// the files of a period, the files of several folders), built once here and
// served to the engine by the host's listing (host_serve_file_list).
#ifndef BRINDLE_HOST_LISTING_FILE_LIST_H
#define BRINDLE_HOST_LISTING_FILE_LIST_H

#include <string>
#include <vector>

#include "host/platform/host_layer.h"

namespace brindle {

// One log file: its folder as the user gave it and its name in that folder.
struct LogFile {
  std::string folder;
  std::string name;
};

// The listing that makes a run read exactly `files`, in this order. When
// they all lie in one folder, the run lists that folder by the files' own
// names, so its tree is that of a run over a folder holding just them
// (given in the order cmp_string sorts them, it is exactly that); files of
// several folders are named by their absolute paths under "/", which keeps
// two folders' files of one name apart.
FileList file_list_of(const std::vector<LogFile> &files);

}  // namespace brindle

#endif
