/* stats.h: the statistics tree that generate_stats returns.
 * The host reads these records, so the field order is part of the interface.
 *
 * Collections. Every collection is an IndexedList: a GHashTable (g_str_hash,
 * g_str_equal) from an interned string to a record, plus a GSList holding the
 * same records, newest first (each new record is prepended). The list owns the
 * records. Find-or-create looks the key up in `table`; when absent it
 * allocates the record with g_new0, interns the name in the tree's string
 * chunk, stores it in the record's name field, prepends the record to `list`
 * and inserts it into `table` under that same pointer. Walk a collection
 * through `list`:
 *
 *   for (GSList *it = stats->players.list; it; it = it->next) {
 *     PlayerStats *player = (PlayerStats *)it->data; ...
 *   }
 *
 * Strings. Every string of the tree lives in the root's `strings` chunk and
 * goes with it; records never free their strings. Integers are 32 bits,
 * signed unless declared unsigned; times are signed calendar seconds. */
#ifndef BRINDLE_STATS_H
#define BRINDLE_STATS_H

#include <glib.h>

G_BEGIN_DECLS

typedef struct IndexedList {
  GHashTable *table;
  GSList *list;
} IndexedList;

typedef struct ScoreTally {
  gint32 trio_a_count;
  gint32 score;
} ScoreTally;

typedef struct NameCount {
  const gchar *name;
  gint32 count;
} NameCount;

typedef struct MapStats {
  const gchar *name;
  gint32 started_at;
  gint32 kills;
  gint32 suicides;
  gint32 starts;
  gint32 rounds;
  ScoreTally *tally; /* owned */
} MapStats;

typedef struct ParseData {
  IndexedList roles; /* NameCount per role name */
  gchar team_name[8]; /* not terminated when the name fills all 8 */
  gint32 team_time;
  gint32 team_amount;
  gint32 round_time;
} ParseData;

typedef struct GameStats {
  IndexedList players; /* PlayerStats */
  IndexedList weapons; /* NameCount: enemy kills per weapon */
  IndexedList maps;    /* MapStats */
  IndexedList spare;   /* always empty */
  MapStats *current_map; /* borrowed */
  guint32 file_size;
  guint32 line_number;
  const gchar *file_path; /* borrowed */
  guint32 total_bytes;
  gdouble elapsed_seconds;
  GStringChunk *strings; /* owned */
  ParseData *parse_data; /* owned */
} GameStats;

typedef struct RoleStats {
  const gchar *role;
  gint32 times_taken;
  gint32 score;
  gint32 taken_at;
  gint32 time_played;
} RoleStats;

typedef struct PlayerDetail {
  IndexedList roles; /* RoleStats */
  RoleStats *current_role; /* borrowed */
  gint32 trio_a_count;
  gfloat damage_given;
  gfloat damage_taken;
  gint32 penalty_a_count;
  gint32 penalty_b_count;
  gint32 penalty_c_count;
  gint32 penalty_d_count;
  gint32 total_gained;
  gint32 total_spent;
  gint32 pending_gained;
  gint32 pending_spent;
  gint32 trio_b_count;
  gint32 trio_c_count;
  gint32 score;
  gint32 team_amount_matches;
  gint32 team_amount_misses;
  gdouble teamkills_per_hour;
  gdouble teamkill_ratio;
  IndexedList teamkill_log; /* KillRecord, newest first; table stays empty */
  gint32 last_activity;
} PlayerDetail;

typedef struct PlayerStats {
  const gchar *display_id;
  const gchar *id;
  const gchar *display_name;
  const gchar *name;
  gint32 sequence;
  guint32 kills;
  guint32 deaths;
  gint32 suicides;
  guint32 teamkills;
  gint32 teamkilled;
  gdouble skill;
  gdouble weighted_skill;
  gdouble kill_ratio;
  gdouble kills_per_minute;
  guint32 time_played;
  IndexedList maps;      /* PlayerMapStats */
  IndexedList name_uses; /* NameUse */
  IndexedList weapons;   /* PlayerWeapon */
  IndexedList spare;     /* always empty */
  IndexedList rivals;    /* RivalStats, keyed by the opponent's key */
  gint32 last_seen;
  gint32 connected_at;
  PlayerDetail *detail; /* owned */
} PlayerStats;

typedef struct PlayerMapStats {
  const gchar *map;
  gint32 last_time;
  gint32 kills;
  gint32 deaths;
  gint32 suicides;
  ScoreTally *tally; /* owned */
} PlayerMapStats;

typedef struct NameUse {
  const gchar *name;
  gint32 uses;
  gint32 last_used;
} NameUse;

typedef struct PlayerWeapon {
  const gchar *weapon;
  guint32 kills;
  gint32 deaths;
} PlayerWeapon;

typedef struct RivalStats {
  gint32 deaths;
  gint32 kills;
  PlayerStats *opponent; /* borrowed */
  IndexedList weapons;   /* NameCount: the opponent's kills of the owner */
} RivalStats;

typedef struct KillRecord {
  PlayerStats *victim; /* borrowed */
  gint32 time;
  const gchar *map;    /* null before the first map start */
  const gchar *weapon;
  const gchar *role;   /* null when the killer had no role */
} KillRecord;

G_END_DECLS

#endif
