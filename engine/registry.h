// registry.h: finds or creates players and their sub-records in the run's
// tree (run.current_stats), and the activity rule that counts time played.
// Every find is one hash-table look-up keyed by an interned string.
#ifndef BRINDLE_ENGINE_REGISTRY_H
#define BRINDLE_ENGINE_REGISTRY_H

#include "plugin_api.h"

namespace tallier {

// The player for a filled reference: keyed by `id` when identity_mode is 1,
// else by `name`. An existing player's other identity field follows the
// reference (recorded as a NameUse with no use counted). Never null.
PlayerStats *find_player(const PlayerRef *ref);
// Creates, files and seeds (skill_plugin_init) a new player.
PlayerStats *create_player(const PlayerRef *ref);
// The string under which a player is filed in `players` and in rivals.
const gchar *player_key(const PlayerStats *player);

// Counts the gap since the player's last activity into time_played (and the
// current role's) when it is below 600 seconds; a time earlier than the last
// activity only moves the starting point back.
void note_activity(PlayerStats *player, gint32 time);
bool is_unknown_person(const PlayerStats *player);
// The host's ban test on the player's current name and identifier.
bool is_banned_player(const PlayerStats *player);

NameUse *find_name_use(PlayerStats *player, const gchar *value);
NameCount *find_name_count(IndexedList *list, const gchar *name);
MapStats *find_map(const gchar *name);
// The run's enemy-kill total of a weapon (the root's `weapons`), found
// through an index of its names.
NameCount *find_run_weapon(const gchar *weapon);
// The run's count of a role (the parse state's `roles`), found the same way.
NameCount *find_run_role(const gchar *role);

// These finds remember what they return (record_memo.h). They take any
// text, but a repeat is answered without the table only when the key is the
// run's interned copy: a map's `name`, or the `name` of a weapon's or a
// role's NameCount.
PlayerMapStats *find_player_map(PlayerStats *player, const gchar *map);
PlayerWeapon *find_player_weapon(PlayerStats *player, const gchar *weapon);
RoleStats *find_role_stats(PlayerStats *player, const gchar *role);
NameCount *find_name_count_by_key(IndexedList *list, const gchar *key);
RivalStats *find_rival(PlayerStats *owner, PlayerStats *opponent);

// Empties the memo and the player index of the current tree; a tree that
// is made or released must not be answered from them.
void forget_found_records();

// An IndexedList with a new string-keyed table and an empty list.
void init_indexed_list(IndexedList *list);

// strcmp(a, b) == 0 without the call, for the short texts compared on
// nearly every line.
inline bool same_text(const gchar *a, const gchar *b) {
  for (;; ++a, ++b) {
    if (*a != *b) return false;
    if (*a == '\0') return true;
  }
}

// Signed 32-bit counters wrap modulo 2^32 instead of overflowing.
inline gint32 wrap_add(gint32 a, gint32 b) {
  return static_cast<gint32>(static_cast<guint32>(a) + static_cast<guint32>(b));
}
inline gint32 wrap_sub(gint32 a, gint32 b) {
  return static_cast<gint32>(static_cast<guint32>(a) - static_cast<guint32>(b));
}

}  // namespace tallier

#endif
