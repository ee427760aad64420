// host_layer.cc: our host's implementation of the functions it exports to
// the plug-ins: directory listing, list release, comparators, bans, weights.
#include "host/platform/host_layer.h"

#include <sys/stat.h>

#include <bitset>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

namespace brindle {

struct HostDir {
  GDir *dir = nullptr;
  std::string path;
  std::vector<std::string> fake_names;
  size_t fake_next = 0;
  bool fake = false;
  const FileList *file_list = nullptr;  // offers these names instead of g_dir
  size_t list_next = 0;
  std::string current;
  HostDirEntry entry{};
  bool watched = false;  // a ListingWatcher waits for `files`
  std::vector<ListedFile> files;
};

namespace {

// A set of banned names or identifiers. The plug-ins ask for every player
// of every event and almost always get "no", so the first bytes of the
// listed texts are kept too: a text whose first byte starts none of them is
// answered without hashing.
struct BanSet {
  GHashTable *table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, nullptr);
  std::bitset<256> first_bytes;

  BanSet() = default;
  BanSet(const BanSet &) = delete;
  BanSet &operator=(const BanSet &) = delete;
  ~BanSet() { g_hash_table_destroy(table); }

  void add(const std::string &text) {
    first_bytes.set(static_cast<unsigned char>(text.c_str()[0]));
    g_hash_table_add(table, g_strdup(text.c_str()));
  }
  bool contains(const gchar *text) const {
    return text != nullptr && first_bytes.test(static_cast<unsigned char>(text[0])) &&
           g_hash_table_contains(table, text);
  }
};

// Weights are looked up in a GLib string table: the plug-ins ask for every
// kill, and a look-up must not allocate.
struct HostState {
  std::unique_ptr<BanSet> banned_names = std::make_unique<BanSet>();
  std::unique_ptr<BanSet> banned_ids = std::make_unique<BanSet>();
  GHashTable *weights = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  bool fake_listing = false;
  bool fake_fail = false;
  std::vector<std::string> fake_names;
  HostCallCounts counts;
  ListingRecord *listing = nullptr;
  bool no_bans = true;  // neither set holds anything: the common answer
  ListingWatcher watcher;
  const FileList *file_list = nullptr;
  std::unordered_map<std::string, size_t> list_places;  // name -> place in file_list

  HostState() = default;
  HostState(const HostState &) = delete;
  HostState &operator=(const HostState &) = delete;
  ~HostState() { release(); }

  void release() { g_hash_table_destroy(weights); }
  void reset() {
    release();
    banned_names = std::make_unique<BanSet>();
    banned_ids = std::make_unique<BanSet>();
    weights = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    fake_listing = false;
    fake_fail = false;
    fake_names.clear();
    counts = HostCallCounts();
    listing = nullptr;
    no_bans = true;
    watcher = nullptr;
    file_list = nullptr;
    list_places.clear();
  }
};

HostState &state() {
  static HostState s;
  return s;
}

}  // namespace

void host_reset() { state().reset(); }
void host_ban_name(const std::string &name) {
  state().banned_names->add(name);
  state().no_bans = false;
}
void host_ban_id(const std::string &id) {
  state().banned_ids->add(id);
  state().no_bans = false;
}
void host_set_weapon_weight(const std::string &weapon, double weight) {
  g_hash_table_insert(state().weights, g_strdup(weapon.c_str()), g_memdup2(&weight, sizeof weight));
}
void host_fake_listing(const std::vector<std::string> &names, bool fail) {
  state().fake_listing = true;
  state().fake_fail = fail;
  state().fake_names = names;
}
void host_watch_listings(ListingWatcher watcher) { state().watcher = std::move(watcher); }
HostCallCounts host_call_counts() { return state().counts; }
void host_record_listing(ListingRecord *record) { state().listing = record; }
void host_serve_file_list(const FileList *list) {
  HostState &s = state();
  s.file_list = list;
  s.list_places.clear();
  if (list == nullptr) return;
  for (size_t i = 0; i < list->names.size(); i++) s.list_places.emplace(list->names[i], i);
}

namespace {

// What readdir makes of one name found in `dir`: the entry it offers, or
// null when the name is passed over (anything but a file or a directory).
// Records and counts it as the listing's watchers expect.
HostDirEntry *offer(HostDir *dir, const gchar *name) {
  // stat follows links: a link to a file counts as a file, a dangling
  // link or a loop is left out, and so is anything that is not a file or
  // a directory (pipes, sockets, devices).
  std::string full = dir->path + G_DIR_SEPARATOR_S + name;
  struct stat info;
  ListedKind kind = ListedKind::kFile;
  int stat_error = 0;
  if (::stat(full.c_str(), &info) != 0) {
    kind = ListedKind::kUnreachable;
    stat_error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    kind = ListedKind::kDirectory;
  } else if (!S_ISREG(info.st_mode)) {
    kind = ListedKind::kOther;
  }
  if (name[0] != '.') {
    (kind == ListedKind::kFile ? state().counts.listed_files : state().counts.other_entries)++;
    if (kind == ListedKind::kFile && dir->watched) {
      dir->files.push_back({name, static_cast<guint64>(info.st_size)});
    }
  }
  if (ListingRecord *record = state().listing) {
    record->entries.push_back(
        {name, kind, kind == ListedKind::kOther ? static_cast<unsigned>(info.st_mode) : 0u,
         stat_error});
  }
  bool is_dir = kind == ListedKind::kDirectory;
  if (kind != ListedKind::kFile && !is_dir) return nullptr;
  dir->current = name;
  dir->entry = HostDirEntry{is_dir ? 1u : 0u, 0, dir->current.c_str()};
  return &dir->entry;
}

}  // namespace

HostDir *brindle_opendir(const gchar *path) {
  if (path == nullptr) return nullptr;
  if (state().fake_listing) {
    if (state().fake_fail) return nullptr;
    auto *dir = new HostDir;
    dir->fake = true;
    dir->fake_names = state().fake_names;
    return dir;
  }
  const FileList *list = state().file_list;
  GDir *gdir = nullptr;
  if (list == nullptr || list->log_dir != path) {
    list = nullptr;
    gdir = g_dir_open(path, 0, nullptr);
    if (gdir == nullptr) return nullptr;
  }
  auto *dir = new HostDir;
  dir->dir = gdir;
  dir->file_list = list;
  dir->path = path;
  dir->watched = static_cast<bool>(state().watcher);
  return dir;
}

HostDirEntry *brindle_readdir(HostDir *dir) {
  if (dir == nullptr) return nullptr;
  if (dir->fake) {
    if (dir->fake_next >= dir->fake_names.size()) return nullptr;
    dir->current = dir->fake_names[dir->fake_next++];
    if (state().listing != nullptr) state().listing->entries.push_back({dir->current});
    dir->entry = HostDirEntry{0, 0, dir->current.c_str()};
    return &dir->entry;
  }
  if (const FileList *list = dir->file_list) {
    while (dir->list_next < list->names.size()) {
      if (HostDirEntry *entry = offer(dir, list->names[dir->list_next++].c_str())) return entry;
    }
  } else {
    while (const gchar *name = g_dir_read_name(dir->dir)) {
      if (HostDirEntry *entry = offer(dir, name)) return entry;
    }
  }
  if (dir->watched) {
    dir->watched = false;
    if (state().watcher) state().watcher(dir->path, dir->files);
  }
  return nullptr;
}

void brindle_closedir(HostDir *dir) {
  if (dir == nullptr) return;
  if (dir->dir != nullptr) g_dir_close(dir->dir);
  delete dir;
}

void free_list(GSList **list) {
  if (list == nullptr) return;
  if (ListingRecord *record = state().listing) {
    for (GSList *it = *list; it != nullptr; it = it->next) {
      record->released_names.emplace_back(static_cast<const char *>(it->data));
    }
  }
  g_slist_free_full(*list, g_free);
  *list = nullptr;
}

void free_list_data(IndexedList *list) {
  if (list == nullptr) return;
  g_slist_free_full(list->list, g_free);
  list->list = nullptr;
  if (list->table != nullptr) g_hash_table_destroy(list->table);
  list->table = nullptr;
}

gint cmp_string(gconstpointer a, gconstpointer b) {
  const char *name_a = static_cast<const char *>(a);
  const char *name_b = static_cast<const char *>(b);
  const HostState &s = state();
  if (s.file_list != nullptr) {
    auto place_a = s.list_places.find(name_a);
    auto place_b = s.list_places.find(name_b);
    if (place_a != s.list_places.end() && place_b != s.list_places.end()) {
      return (place_a->second > place_b->second) - (place_a->second < place_b->second);
    }
  }
  return std::strcmp(name_a, name_b);
}

gint cmp_name_uses_dsc(gconstpointer a, gconstpointer b) {
  gint32 uses_a = static_cast<const NameUse *>(a)->uses;
  gint32 uses_b = static_cast<const NameUse *>(b)->uses;
  return (uses_a < uses_b) - (uses_a > uses_b);
}

gint32 is_banned(const gchar *name, const gchar *id) {
  HostState &s = state();
  s.counts.is_banned++;
  if (s.no_bans) return 0;
  return s.banned_names->contains(name) || s.banned_ids->contains(id) ? 1 : 0;
}

gdouble get_weapon_weight(const gchar *weapon) {
  HostState &s = state();
  s.counts.get_weapon_weight++;
  if (weapon == nullptr || g_hash_table_size(s.weights) == 0) return 1.0;
  gpointer found = g_hash_table_lookup(s.weights, weapon);
  return found == nullptr ? 1.0 : *static_cast<const double *>(found);
}

}  // namespace brindle
