// plugin_loader.h: finding and loading the three plug-ins as GModules and
// binding the exports the host calls.
#ifndef BRINDLE_HOST_PLUGIN_LOADER_H
#define BRINDLE_HOST_PLUGIN_LOADER_H

#include <gmodule.h>

#include <string>

#include "plugin_api.h"

namespace brindle {

// The folder to load the plug-ins from: `option_dir` when not empty;
// otherwise the first that holds all three plug-ins of the running
// program's own folder (a program run from the build tree has them beside
// it) and the installed plug-in folder relative to it
// (bin/../lib/<arch>/brindle, whatever the prefix). Returns "" when neither
// holds them, with the folders looked in, joined by " and ", in *looked.
// No folder of the machine that built the program is ever looked in.
std::string plugin_folder(const std::string &option_dir, std::string *looked);

// Same, for a program in `program_dir` (empty when unknown).
std::string plugin_folder_for(const std::string &option_dir, const std::string &program_dir,
                              std::string *looked);

// Opens `name` (e.g. "logscan" for liblogscan.so) in `folder`. Returns the
// handle, or null with GModule's reason in *error.
GModule *open_plugin(const std::string &folder, const char *name, std::string *error);

// Looks up `symbol` in `module`. Returns its address, or null with GModule's
// reason in *error.
gpointer plugin_symbol(GModule *module, const char *symbol, std::string *error);

// Closes a handle of open_plugin; null is ignored.
void close_plugin(GModule *module);

}  // namespace brindle

#endif
