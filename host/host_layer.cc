// host_layer.cc: our host's implementation of the functions it exports to
// the plug-ins: directory listing, list release, comparators, bans, weights.
#include "host/host_layer.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace brindle {

// Implements the host functions for plug-ins over GLib and one shared state. The host_ functions
// set that state: bans, weapon weights and an optional made-up listing; is_banned,
// get_weapon_weight and opendir consult it. A directory handle goes from opendir through readdir
// to closedir, which frees it, and whether it is real or made up is settled when it is opened. The
// release functions and comparators work on their arguments alone.
struct HostDir {
  GDir *dir = nullptr;
  std::string path;
  std::vector<std::string> fake_names;
  size_t fake_next = 0;
  bool fake = false;
  // Owns the bytes that entry's name points to, so an entry holds until the next readdir or
  // closedir on the same handle.
  std::string current;
  HostDirEntry entry{};
};

namespace {

struct HostState {
  std::unordered_set<std::string> banned_names;
  std::unordered_set<std::string> banned_ids;
  std::unordered_map<std::string, double> weights;
  bool fake_listing = false;
  bool fake_fail = false;
  std::vector<std::string> fake_names;
  HostCallCounts counts;
};

HostState &state() {
  static HostState s;
  return s;
}

}  // namespace

// Clears the call counts and the made-up listing along with bans and weights; nothing else here
// turns that listing off.
void host_reset() { state() = HostState(); }
void host_ban_name(const std::string &name) { state().banned_names.insert(name); }
void host_ban_id(const std::string &id) { state().banned_ids.insert(id); }
void host_set_weapon_weight(const std::string &weapon, double weight) {
  state().weights[weapon] = weight;
}
void host_fake_listing(const std::vector<std::string> &names, bool fail) {
  state().fake_listing = true;
  state().fake_fail = fail;
  state().fake_names = names;
}
HostCallCounts host_call_counts() { return state().counts; }

HostDir *opendir(const gchar *path) {
  if (path == nullptr) return nullptr;
  if (state().fake_listing) {
    if (state().fake_fail) return nullptr;
    auto *dir = new HostDir;
    dir->fake = true;
    // A copy, so a handle already open keeps its names if the listing is changed or reset.
    dir->fake_names = state().fake_names;
    return dir;
  }
  GDir *gdir = g_dir_open(path, 0, nullptr);
  if (gdir == nullptr) return nullptr;
  auto *dir = new HostDir;
  dir->dir = gdir;
  // g_dir_read_name gives bare names, and readdir needs the folder to build a full path for stat.
  dir->path = path;
  return dir;
}

HostDirEntry *readdir(HostDir *dir) {
  if (dir == nullptr) return nullptr;
  if (dir->fake) {
    if (dir->fake_next >= dir->fake_names.size()) return nullptr;
    dir->current = dir->fake_names[dir->fake_next++];
    // The first field is 0, as for a regular file below; a made-up listing has no directories.
    dir->entry = HostDirEntry{0, 0, dir->current.c_str()};
    return &dir->entry;
  }
  while (const gchar *name = g_dir_read_name(dir->dir)) {
    // stat follows links: a link to a file counts as a file, a dangling
    // link or a loop is left out, and so is anything that is not a file or
    // a directory (pipes, sockets, devices).
    std::string full = dir->path + G_DIR_SEPARATOR_S + name;
    struct stat info;
    if (::stat(full.c_str(), &info) != 0) continue;
    bool is_dir = S_ISDIR(info.st_mode);
    if (!is_dir && !S_ISREG(info.st_mode)) continue;
    dir->current = name;
    dir->entry = HostDirEntry{is_dir ? 1u : 0u, 0, dir->current.c_str()};
    return &dir->entry;
  }
  return nullptr;
}

void closedir(HostDir *dir) {
  if (dir == nullptr) return;
  if (dir->dir != nullptr) g_dir_close(dir->dir);
  delete dir;
}

void free_list(GSList **list) {
  if (list == nullptr) return;
  // The elements must come from GLib's allocator. Memory they point to in turn is not released
  // here.
  g_slist_free_full(*list, g_free);
  *list = nullptr;
}

void free_list_data(IndexedList *list) {
  if (list == nullptr) return;
  g_slist_free_full(list->list, g_free);
  list->list = nullptr;
  if (list->table != nullptr) g_hash_table_destroy(list->table);
  // With both pointers null, a second call finds nothing left to free.
  list->table = nullptr;
}

gint cmp_string(gconstpointer a, gconstpointer b) {
  return std::strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

gint cmp_name_uses_dsc(gconstpointer a, gconstpointer b) {
  gint32 uses_a = static_cast<const NameUse *>(a)->uses;
  gint32 uses_b = static_cast<const NameUse *>(b)->uses;
  // Puts the larger count first: uses of 3 and 7 give 1 - 0 = 1, so 7 precedes 3. Comparing
  // instead of subtracting cannot overflow.
  return (uses_a < uses_b) - (uses_a > uses_b);
}

gint32 is_banned(const gchar *name, const gchar *id) {
  HostState &s = state();
  // Counted before the lookup, so calls with null arguments count too.
  s.counts.is_banned++;
  if (name != nullptr && s.banned_names.count(name)) return 1;
  if (id != nullptr && s.banned_ids.count(id)) return 1;
  return 0;
}

gdouble get_weapon_weight(const gchar *weapon) {
  HostState &s = state();
  s.counts.get_weapon_weight++;
  // A weight of 1.0 stands for a null weapon as well as for one with no weight set.
  if (weapon == nullptr) return 1.0;
  auto found = s.weights.find(weapon);
  return found == s.weights.end() ? 1.0 : found->second;
}

}  // namespace brindle
