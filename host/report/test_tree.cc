// test_tree.cc: hand-built statistics trees for the report tests.
#include "host/report/test_tree.h"

#include <gtest/gtest.h>

#include "host_api.h"
#include "plugin_api.h"
#include "tests/test_support.h"

namespace tree_fixture {

namespace {

// Builds statistics trees by hand: new_game() makes the root, and the add_ functions allocate
// zeroed records, set their keys and put them into a collection of the root or of a player. Names
// live in the tree's string chunk, so records point at text they do not own. new_game() has to
// come first, since the rest relies on its chunk and collections, and free_game() hands the
// finished tree to the engine. The sequence counter is shared by all trees and restarted by
// new_game(), so trees built in turns would mix their numbers.
void init(IndexedList *list) {
  list->table = g_hash_table_new(g_str_hash, g_str_equal);
  list->list = nullptr;
}

// The table keeps the key pointer itself, not a copy, so `key` must live as long as the table;
// callers pass strings from a chunk. A repeated key replaces the value in the table, while the
// list then holds both records.
template <typename Record>
Record *file(IndexedList *list, const char *key, Record *record) {
  list->list = g_slist_prepend(list->list, record);
  g_hash_table_insert(list->table, const_cast<char *>(key), record);
  return record;
}

gint32 next_sequence = 0;

}  // namespace

// Text interned before gives back the earlier copy, so equal names share one pointer until the
// chunk is freed.
const char *intern(GameStats *stats, const char *text) {
  return g_string_chunk_insert_const(stats->strings, text);
}

GameStats *new_game() {
  GameStats *stats = g_new0(GameStats, 1);
  init(&stats->players);
  init(&stats->weapons);
  init(&stats->maps);
  init(&stats->spare);
  stats->parse_data = g_new0(ParseData, 1);
  init(&stats->parse_data->roles);
  // 32 is the block size of the chunk, not a limit on a string: longer text gets a larger block.
  stats->strings = g_string_chunk_new(32);
  next_sequence = 0;
  return stats;
}

// The trees are released by the engine's own free_stats, loaded as the
// program loads it, so the fixture frees exactly what the engine would.
void free_game(GameStats *stats) {
  // Opened on the first call and reused by later ones.
  static GModule *tallier = testing_support::open_module(testing_support::plugin_path("tallier"));
  auto free_stats = reinterpret_cast<FreeStatsFn>(testing_support::symbol(tallier, "free_stats"));
  // A failed ASSERT returns from this void function at once, before the call through a null
  // pointer.
  ASSERT_NE(free_stats, nullptr);
  HostConfig config{};
  free_stats(&config, stats);
}

PlayerStats *add_player(GameStats *stats, const char *name, const char *id) {
  PlayerStats *player = g_new0(PlayerStats, 1);
  // A plain insert makes a new copy each time, so players of the same name or id still have
  // pointers of their own, unlike interned text.
  player->name = g_string_chunk_insert(stats->strings, name);
  player->display_name = player->name;
  player->id = g_string_chunk_insert(stats->strings, id);
  player->display_id = player->id;
  player->sequence = ++next_sequence;
  player->skill = 1000.0;
  player->weighted_skill = 1000.0;
  init(&player->maps);
  init(&player->name_uses);
  init(&player->weapons);
  init(&player->spare);
  init(&player->rivals);
  // add_role() and add_teamkill() reach into the detail without a check, so it must exist from the
  // start.
  player->detail = g_new0(PlayerDetail, 1);
  init(&player->detail->roles);
  init(&player->detail->teamkill_log);
  NameUse *use = g_new0(NameUse, 1);
  use->name = player->id;
  file(&player->name_uses, use->name, use);
  return file(&stats->players, player->name, player);
}

MapStats *add_map(GameStats *stats, const char *name) {
  MapStats *map = g_new0(MapStats, 1);
  map->name = intern(stats, name);
  map->tally = g_new0(ScoreTally, 1);
  return file(&stats->maps, map->name, map);
}

// The caller picks the collection, which must already be initialised; the name still goes into the
// chunk of `stats`.
NameCount *add_count(GameStats *stats, IndexedList *list, const char *name, gint32 count) {
  NameCount *record = g_new0(NameCount, 1);
  record->name = intern(stats, name);
  record->count = count;
  return file(list, record->name, record);
}

PlayerMapStats *add_player_map(GameStats *stats, PlayerStats *player, const char *map) {
  PlayerMapStats *record = g_new0(PlayerMapStats, 1);
  record->map = intern(stats, map);
  record->tally = g_new0(ScoreTally, 1);
  return file(&player->maps, record->map, record);
}

PlayerWeapon *add_player_weapon(GameStats *stats, PlayerStats *player, const char *weapon) {
  PlayerWeapon *record = g_new0(PlayerWeapon, 1);
  record->weapon = intern(stats, weapon);
  return file(&player->weapons, record->weapon, record);
}

// The key is the opponent's own name, not a new copy, so the opponent's tree must outlive this
// table. Only `player` gets a record; the opponent's rivals stay as they were.
RivalStats *add_rival(PlayerStats *player, PlayerStats *opponent) {
  RivalStats *record = g_new0(RivalStats, 1);
  record->opponent = opponent;
  init(&record->weapons);
  return file(&player->rivals, opponent->name, record);
}

RoleStats *add_role(GameStats *stats, PlayerStats *player, const char *role) {
  RoleStats *record = g_new0(RoleStats, 1);
  record->role = intern(stats, role);
  return file(&player->detail->roles, record->role, record);
}

// The kill is filed under the killer. A null map or role stays null in the record, but the weapon
// is interned without a check and must be given.
KillRecord *add_teamkill(GameStats *stats, PlayerStats *killer, PlayerStats *victim,
                         gint32 time, const char *map, const char *weapon, const char *role) {
  KillRecord *record = g_new0(KillRecord, 1);
  record->victim = victim;
  record->time = time;
  record->map = map ? intern(stats, map) : nullptr;
  record->weapon = intern(stats, weapon);
  record->role = role ? intern(stats, role) : nullptr;
  // The log's table stays empty; only the list holds the kills.
  PlayerDetail *detail = killer->detail;
  detail->teamkill_log.list = g_slist_prepend(detail->teamkill_log.list, record);
  return record;
}

}  // namespace tree_fixture
