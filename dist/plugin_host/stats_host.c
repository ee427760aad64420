/* stats_host.c: a whole host written in C against the installed headers: it
 * defines every host function the plug-ins import, loads the parser, the
 * stats engine and the skill rating, runs generate_stats over a log folder
 * and prints one line per player of the tree (banned ones too: a ban only
 * stops their counts), sorted by name:
 *   NAME KILLS DEATHS SKILL WEIGHTED_SKILL   (skills as %.17g)
 *   stats_host PLUGIN_DIR LOG_DIR [-b BANNED_NAME]... [-w WEAPON=WEIGHT]...
 * Exits 0 after a run, 1 when a plug-in or an export is missing or the run
 * gave no statistics, 2 on a wrong command line. It keeps players by name,
 * reads logs of any age and rates kills after 60 seconds played. Link it
 * with the flags of `pkg-config --libs brindle-plugins`, which export its
 * symbols to the plug-ins. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <glib.h>
#include <gmodule.h>

#include <host_api.h>
#include <host_config.h>
#include <plugin_api.h>
#include <stats.h>

/* The host's own listing handle: the names of one folder, read at once. */
struct HostDir {
  GDir *dir;
  HostDirEntry entry;
};

static GHashTable *banned_names;
static GHashTable *weapon_weights; /* weapon name -> gdouble* */

HostDir *brindle_opendir(const gchar *path) {
  GDir *dir = g_dir_open(path, 0, NULL);
  HostDir *handle;
  if (dir == NULL) return NULL;
  handle = g_new0(HostDir, 1);
  handle->dir = dir;
  return handle;
}

HostDirEntry *brindle_readdir(HostDir *dir) {
  const gchar *name;
  if (dir == NULL || (name = g_dir_read_name(dir->dir)) == NULL) return NULL;
  dir->entry.is_directory = 0;
  dir->entry.name = name;
  return &dir->entry;
}

void brindle_closedir(HostDir *dir) {
  if (dir == NULL) return;
  g_dir_close(dir->dir);
  g_free(dir);
}

void free_list(GSList **list) {
  g_slist_free_full(*list, g_free);
  *list = NULL;
}

void free_list_data(IndexedList *list) {
  g_slist_free_full(list->list, g_free);
  list->list = NULL;
  if (list->table != NULL) g_hash_table_destroy(list->table);
  list->table = NULL;
}

gint cmp_string(gconstpointer a, gconstpointer b) { return strcmp(a, b); }

gint cmp_name_uses_dsc(gconstpointer a, gconstpointer b) {
  gint32 uses_a = ((const NameUse *)a)->uses;
  gint32 uses_b = ((const NameUse *)b)->uses;
  return (uses_a < uses_b) - (uses_a > uses_b);
}

gint32 is_banned(const gchar *name, const gchar *id) {
  (void)id;
  return name != NULL && g_hash_table_contains(banned_names, name) ? 1 : 0;
}

gdouble get_weapon_weight(const gchar *weapon) {
  const gdouble *weight = weapon != NULL ? g_hash_table_lookup(weapon_weights, weapon) : NULL;
  return weight != NULL ? *weight : 1.0;
}

static gint by_name(gconstpointer a, gconstpointer b) {
  return strcmp(((const PlayerStats *)a)->name, ((const PlayerStats *)b)->name);
}

static GModule *open_plugin(const gchar *folder, const gchar *name) {
  gchar *path = g_module_build_path(folder, name);
  GModule *module = g_module_open(path, G_MODULE_BIND_LOCAL);
  if (module == NULL) fprintf(stderr, "stats_host: %s\n", g_module_error());
  g_free(path);
  return module;
}

int main(int argc, char **argv) {
  HostConfig config;
  GModule *logscan, *tallier, *ranker;
  GenerateStatsFn generate_stats_fn = NULL;
  FreeStatsFn free_stats_fn = NULL;
  GameStats *stats;
  GSList *players, *it;
  int i, status = 1;

  if (argc < 3) {
    fprintf(stderr, "usage: stats_host PLUGIN_DIR LOG_DIR [-b NAME]... [-w WEAPON=WEIGHT]...\n");
    return 2;
  }
  banned_names = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, NULL);
  weapon_weights = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  for (i = 3; i + 1 < argc; i += 2) {
    const gchar *equals = strchr(argv[i + 1], '=');
    if (strcmp(argv[i], "-b") == 0) {
      g_hash_table_add(banned_names, g_strdup(argv[i + 1]));
    } else if (strcmp(argv[i], "-w") == 0 && equals != NULL) {
      gdouble *weight = g_new(gdouble, 1);
      *weight = g_ascii_strtod(equals + 1, NULL);
      g_hash_table_insert(weapon_weights, g_strndup(argv[i + 1], (gsize)(equals - argv[i + 1])),
                          weight);
    } else {
      fprintf(stderr, "stats_host: cannot read %s %s\n", argv[i], argv[i + 1]);
      return 2;
    }
  }
  if (i != argc) {
    fprintf(stderr, "stats_host: %s lacks its value\n", argv[i]);
    return 2;
  }

  logscan = open_plugin(argv[1], "logscan");
  tallier = open_plugin(argv[1], "tallier");
  ranker = open_plugin(argv[1], "ranker");
  if (logscan != NULL && tallier != NULL && ranker != NULL &&
      g_module_symbol(tallier, "generate_stats", (gpointer *)&generate_stats_fn) &&
      g_module_symbol(tallier, "free_stats", (gpointer *)&free_stats_fn)) {
    memset(&config, 0, sizeof config);
    config.log_dir = argv[2];
    config.min_rate_seconds = 60;
    config.max_log_age_months = 11;
    config.identity_mode = 0;
    config.skill_module = ranker;
    config.parser_module = logscan;
    stats = generate_stats_fn(&config, NULL, argv[2]);
    if (stats != NULL) {
      players = g_slist_sort(g_slist_copy(stats->players.list), by_name);
      for (it = players; it != NULL; it = it->next) {
        const PlayerStats *player = it->data;
        printf("%s %u %u %.17g %.17g\n", player->name, player->kills, player->deaths,
               player->skill, player->weighted_skill);
      }
      g_slist_free(players);
      free_stats_fn(&config, stats);
      status = 0;
    } else {
      fprintf(stderr, "\nstats_host: the run gave no statistics\n");
    }
  } else if (logscan != NULL && tallier != NULL && ranker != NULL) {
    fprintf(stderr, "stats_host: %s\n", g_module_error());
  }
  if (ranker != NULL) g_module_close(ranker);
  if (tallier != NULL) g_module_close(tallier);
  if (logscan != NULL) g_module_close(logscan);
  g_hash_table_destroy(banned_names);
  g_hash_table_destroy(weapon_weights);
  return status;
}
