// test_tree.h: hand-built statistics trees for the report tests, made the
// way the engine makes them (g_new0 records, interned strings, newest-first
// lists with their tables) and released by the engine.
#ifndef BRINDLE_HOST_TEST_TREE_H
#define BRINDLE_HOST_TEST_TREE_H

#include "host_config.h"
#include "stats.h"

namespace tree_fixture {

// A root with empty collections, its ParseData and string chunk.
GameStats *new_game();
// Releases every record of a tree made here, with the engine's free_stats.
void free_game(GameStats *stats);

// Interns `text` in the tree's chunk.
const char *intern(GameStats *stats, const char *text);

// A player keyed by `name` (identity_mode 0) with its detail and one
// NameUse of `id`; skill values 1000.0; `sequence` counts up from 1.
PlayerStats *add_player(GameStats *stats, const char *name, const char *id = "40417");
MapStats *add_map(GameStats *stats, const char *name);
NameCount *add_count(GameStats *stats, IndexedList *list, const char *name, gint32 count);
PlayerMapStats *add_player_map(GameStats *stats, PlayerStats *player, const char *map);
PlayerWeapon *add_player_weapon(GameStats *stats, PlayerStats *player, const char *weapon);
RivalStats *add_rival(PlayerStats *player, PlayerStats *opponent);
RoleStats *add_role(GameStats *stats, PlayerStats *player, const char *role);
KillRecord *add_teamkill(GameStats *stats, PlayerStats *killer, PlayerStats *victim,
                         gint32 time, const char *map, const char *weapon, const char *role);

}  // namespace tree_fixture

#endif
