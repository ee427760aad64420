// plugin_loader.cc: finding and loading the three plug-ins as GModules.
#include "host/platform/plugin_loader.h"

namespace brindle {

namespace {

// Picks the folder that holds the plug-ins and wraps GModule to open them, look up their symbols
// and close them. plugin_folder finds the running program's folder and leaves the choice to
// plugin_folder_for, which can thus be tested with any folder. The check for files and open_plugin
// both build paths with plugin_file, so the file tested for is the file loaded.
const char *const kPlugins[] = {"logscan", "tallier", "ranker"};

std::string plugin_file(const std::string &folder, const char *name) {
  gchar *path = g_module_build_path(folder.c_str(), name);
  std::string result = path;
  g_free(path);
  return result;
}

// The running program's folder (Linux: /proc/self/exe); empty when unknown.
std::string program_folder() {
  gchar *target = g_file_read_link("/proc/self/exe", nullptr);
  if (target == nullptr) return "";
  gchar *folder = g_path_get_dirname(target);
  std::string result = folder;
  g_free(folder);
  g_free(target);
  return result;
}

bool holds_plugins(const std::string &folder) {
  // One missing file rules the folder out, so plug-ins are not mixed from two folders.
  for (const char *name : kPlugins) {
    if (!g_file_test(plugin_file(folder, name).c_str(), G_FILE_TEST_IS_REGULAR)) return false;
  }
  return true;
}

}  // namespace

std::string plugin_folder(const std::string &option_dir, std::string *looked) {
  return plugin_folder_for(option_dir, program_folder(), looked);
}

std::string plugin_folder_for(const std::string &option_dir, const std::string &program_dir,
                              std::string *looked) {
  looked->clear();
  // Taken without a look inside, so a wrong folder shows only when open_plugin fails.
  if (!option_dir.empty()) return option_dir;
  if (program_dir.empty()) {
    *looked = "no folder (the program's own folder is unknown)";
    return "";
  }
  if (holds_plugins(program_dir)) return program_dir;
  // BRINDLE_PLUGIN_RELDIR is the plug-in folder as seen from the program's
  // installed folder, fixed when the build is configured.
  gchar *installed = g_canonicalize_filename(BRINDLE_PLUGIN_RELDIR, program_dir.c_str());
  // Worked out from the path text alone; the folder need not exist, and holds_plugins decides
  // next.
  std::string result = installed;
  g_free(installed);
  if (holds_plugins(result)) return result;
  *looked = program_dir + " and " + result;
  return "";
}

GModule *open_plugin(const std::string &folder, const char *name, std::string *error) {
  std::string path = plugin_file(folder, name);
  // Local binding keeps one plug-in's symbols out of the others' look-ups; without the lazy flag,
  // unresolved functions make the load fail here.
  GModule *module = g_module_open(path.c_str(), G_MODULE_BIND_LOCAL);
  if (module == nullptr) *error = g_module_error();
  return module;
}

gpointer plugin_symbol(GModule *module, const char *symbol, std::string *error) {
  gpointer address = nullptr;
  // A symbol can be found and still have a null address, which counts as a failure too.
  if (!g_module_symbol(module, symbol, &address) || address == nullptr) {
    *error = g_module_error() != nullptr ? g_module_error() : symbol;
    return nullptr;
  }
  return address;
}

void close_plugin(GModule *module) {
  if (module != nullptr) g_module_close(module);
}

}  // namespace brindle
