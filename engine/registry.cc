// registry.cc: player and sub-record find-or-create, name uses, the
// activity rule and the two player tests.
#include "engine/registry.h"

#include <cstring>

#include "engine/run_state.h"
#include "host_api.h"

namespace tallier {

namespace {

constexpr gint32 kActivityGapLimit = 600;

bool keyed_by_id() { return run.current_config->identity_mode == 1; }

GStringChunk *strings() { return run.current_stats->strings; }

const gchar *intern(const gchar *text) { return g_string_chunk_insert_const(strings(), text); }

// Looks `name` up in `list`; when absent makes a zero-filled T, interns the
// name into its first field, prepends it and files it under that copy.
// With `kMemo`, each record found is remembered under its own key string, so
// a later find with that interned string skips the table. Finds that are
// given the text of a line never hit the memo and leave it out.
template <bool kMemo, typename T>
T *find_or_create(IndexedList *list, const gchar *name, const gchar *T::*name_field,
                  bool *created = nullptr) {
  if (created != nullptr) *created = false;
  if (kMemo) {
    if (auto *known = static_cast<T *>(run.memo.find(list, name))) return known;
  }
  auto *found = static_cast<T *>(g_hash_table_lookup(list->table, name));
  if (found != nullptr) {
    if (kMemo) run.memo.remember(list, found->*name_field, found);
    return found;
  }
  if (created != nullptr) *created = true;
  T *record = g_new0(T, 1);
  record->*name_field = intern(name);
  list->list = g_slist_prepend(list->list, record);
  g_hash_table_insert(list->table, const_cast<gchar *>(record->*name_field), record);
  if (kMemo) run.memo.remember(list, record->*name_field, record);
  return record;
}

}  // namespace

void forget_found_records() {
  run.memo.clear();
  run.players_by_key.clear();
  run.weapons_by_name.clear();
  run.roles_by_name.clear();
}

void init_indexed_list(IndexedList *list) {
  list->table = g_hash_table_new(g_str_hash, g_str_equal);
  list->list = nullptr;
}

const gchar *player_key(const PlayerStats *player) {
  return keyed_by_id() ? player->id : player->name;
}

PlayerStats *find_player(const PlayerRef *ref) {
  // The index holds the same keys as the players table.
  bool by_id = keyed_by_id();
  auto *player = static_cast<PlayerStats *>(run.players_by_key.find(by_id ? ref->id : ref->name));
  if (player == nullptr) return create_player(ref);
  // The field that follows the reference always holds the name of one of
  // the player's NameUse records, so when it already reads as the
  // reference's value the look-up would only return it again.
  const gchar **follows = by_id ? &player->name : &player->id;
  const gchar *value = by_id ? ref->name : ref->id;
  if (std::strcmp(*follows, value) != 0) *follows = find_name_use(player, value)->name;
  return player;
}

PlayerStats *create_player(const PlayerRef *ref) {
  GameStats *stats = run.current_stats;
  PlayerStats *player = g_new0(PlayerStats, 1);
  PlayerDetail *detail = g_new0(PlayerDetail, 1);
  init_indexed_list(&player->maps);
  init_indexed_list(&player->weapons);
  init_indexed_list(&player->name_uses);
  init_indexed_list(&player->spare);
  init_indexed_list(&player->rivals);
  init_indexed_list(&detail->roles);
  init_indexed_list(&detail->teamkill_log);
  player->detail = detail;

  run.player_counter++;
  player->sequence = static_cast<gint32>(run.player_counter);

  NameUse *use = g_new0(NameUse, 1);
  const gchar *key;
  // The two identity strings are fresh copies; every other string of the
  // tree goes through the de-duplicating insert.
  if (keyed_by_id()) {
    use->name = g_string_chunk_insert(stats->strings, ref->name);
    player->id = g_string_chunk_insert(stats->strings, ref->id);
    player->display_id = player->id;
    player->name = use->name;
    player->display_name = use->name;
    key = player->id;
  } else {
    use->name = g_string_chunk_insert(stats->strings, ref->id);
    player->id = use->name;
    player->display_id = use->name;
    player->name = g_string_chunk_insert(stats->strings, ref->name);
    player->display_name = player->name;
    key = player->name;
  }

  g_hash_table_insert(stats->players.table, const_cast<gchar *>(key), player);
  run.players_by_key.insert(key, player);
  player->name_uses.list = g_slist_prepend(player->name_uses.list, use);
  g_hash_table_insert(player->name_uses.table, const_cast<gchar *>(use->name), use);
  stats->players.list = g_slist_prepend(stats->players.list, player);

  gpointer init = nullptr;
  GModule *skill = run.current_config->skill_module;
  if (skill == nullptr || !g_module_symbol(skill, "skill_plugin_init", &init) || init == nullptr) {
    g_printerr("Cannot find function \"skill_plugin_init\" in skill plugin.");
    return player;
  }
  reinterpret_cast<SkillPluginInitFn>(init)(run.current_config, stats, key);
  return player;
}

void note_activity(PlayerStats *player, gint32 time) {
  PlayerDetail *detail = player->detail;
  gint32 last = detail->last_activity;
  if (time >= last) {
    // Computed unsigned: the gap between two 32-bit times can exceed the
    // signed range.
    guint32 gap = static_cast<guint32>(time) - static_cast<guint32>(last);
    if (gap < static_cast<guint32>(kActivityGapLimit)) {
      player->time_played += gap;
      if (detail->current_role != nullptr) {
        detail->current_role->time_played =
            wrap_add(detail->current_role->time_played, static_cast<gint32>(gap));
      }
    }
  }
  detail->last_activity = time;
  if (time > player->last_seen) player->last_seen = time;
}

bool is_unknown_person(const PlayerStats *player) {
  return player->name != nullptr && same_text(player->name, "UNKNOWN PERSON");
}

bool is_banned_player(const PlayerStats *player) {
  return brindle::is_banned(player->name, player->id) != 0;
}

NameUse *find_name_use(PlayerStats *player, const gchar *value) {
  return find_or_create<false>(&player->name_uses, value, &NameUse::name);
}

PlayerMapStats *find_player_map(PlayerStats *player, const gchar *map) {
  bool created = false;
  PlayerMapStats *record = find_or_create<true>(&player->maps, map, &PlayerMapStats::map, &created);
  if (created) record->tally = g_new0(ScoreTally, 1);
  return record;
}

PlayerWeapon *find_player_weapon(PlayerStats *player, const gchar *weapon) {
  return find_or_create<true>(&player->weapons, weapon, &PlayerWeapon::weapon);
}

RoleStats *find_role_stats(PlayerStats *player, const gchar *role) {
  return find_or_create<true>(&player->detail->roles, role, &RoleStats::role);
}

NameCount *find_name_count(IndexedList *list, const gchar *name) {
  return find_or_create<false>(list, name, &NameCount::name);
}

NameCount *find_run_role(const gchar *role) {
  // The index holds the same names as the parse state's roles table.
  if (auto *known = static_cast<NameCount *>(run.roles_by_name.find(role))) return known;
  NameCount *tally = find_name_count(&run.current_stats->parse_data->roles, role);
  run.roles_by_name.insert(tally->name, tally);
  return tally;
}

NameCount *find_run_weapon(const gchar *weapon) {
  // The index holds the same names as the root's weapons table.
  if (auto *known = static_cast<NameCount *>(run.weapons_by_name.find(weapon))) return known;
  NameCount *total = find_name_count(&run.current_stats->weapons, weapon);
  run.weapons_by_name.insert(total->name, total);
  return total;
}

NameCount *find_name_count_by_key(IndexedList *list, const gchar *key) {
  return find_or_create<true>(list, key, &NameCount::name);
}

MapStats *find_map(const gchar *name) {
  bool created = false;
  MapStats *map = find_or_create<false>(&run.current_stats->maps, name, &MapStats::name, &created);
  if (created) map->tally = g_new0(ScoreTally, 1);
  return map;
}

RivalStats *find_rival(PlayerStats *owner, PlayerStats *opponent) {
  // Keyed by the opponent's own key string, which never changes.
  // The memo knows rivals by the opponent's record.
  IndexedList *rivals = &owner->rivals;
  if (auto *known = static_cast<RivalStats *>(run.memo.find(rivals, opponent))) return known;
  const gchar *key = player_key(opponent);
  auto *rival = static_cast<RivalStats *>(g_hash_table_lookup(rivals->table, key));
  if (rival != nullptr) {
    run.memo.remember(rivals, opponent, rival);
    return rival;
  }
  rival = g_new0(RivalStats, 1);
  rival->opponent = opponent;
  init_indexed_list(&rival->weapons);
  owner->rivals.list = g_slist_prepend(owner->rivals.list, rival);
  g_hash_table_insert(owner->rivals.table, const_cast<gchar *>(key), rival);
  run.memo.remember(rivals, opponent, rival);
  return rival;
}

}  // namespace tallier
