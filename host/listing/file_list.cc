// file_list.cc: the listing of a run over chosen files.
#include "host/listing/file_list.h"

#include <glib.h>

namespace brindle {

FileList file_list_of(const std::vector<LogFile> &files) {
  FileList list;
  bool one_folder = true;
  for (const LogFile &file : files) one_folder = one_folder && file.folder == files[0].folder;
  if (one_folder) {
    list.log_dir = files.empty() ? std::string(".") : files[0].folder;
    for (const LogFile &file : files) list.names.push_back(file.name);
    return list;
  }
  list.log_dir = G_DIR_SEPARATOR_S;
  for (const LogFile &file : files) {
    gchar *folder = g_canonicalize_filename(file.folder.c_str(), nullptr);
    gchar *path = g_build_filename(folder, file.name.c_str(), nullptr);
    // The engine joins "/" and the name: the name is the path without it.
    const gchar *relative = path;
    while (*relative == G_DIR_SEPARATOR) relative++;
    list.names.emplace_back(relative);
    g_free(path);
    g_free(folder);
  }
  return list;
}

}  // namespace brindle
