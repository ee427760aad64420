// sqlite_schema.h: the database's tables, indexes and views, as the SQL
// that makes them (host/report/sqlite/sqlite_report.cc fills them). A new
// column is added here and bound in the same place of its INSERT there.
#ifndef BRINDLE_HOST_REPORT_SQLITE_SQLITE_SCHEMA_H
#define BRINDLE_HOST_REPORT_SQLITE_SQLITE_SCHEMA_H

namespace brindle {
namespace sqlite_schema {

// A table: its name and its column definitions. The INSERT that fills it
// takes one parameter per column, in this order.
struct Table {
  const char *name;
  const char *columns;
};

#define BRINDLE_PLAYER_REF "INTEGER REFERENCES players(sequence)"
#define BRINDLE_OWNER "player INTEGER NOT NULL REFERENCES players(sequence), "

inline const Table kSchema = {"brindle_schema", "version INTEGER NOT NULL"};
inline const Table kRun = {
    "run",
    "log_dir TEXT, files_read INTEGER, files_skipped INTEGER, total_bytes INTEGER, "
    "line_number INTEGER, last_file TEXT, elapsed_seconds REAL, generated_at INTEGER, "
    "identity_mode INTEGER, file_size INTEGER, current_map TEXT, team_name TEXT, "
    "team_time INTEGER, team_amount INTEGER, round_time INTEGER"};
inline const Table kPlayers = {
    "players",
    "sequence INTEGER PRIMARY KEY, name TEXT, name_bytes BLOB, id TEXT, id_bytes BLOB, "
    "display_name TEXT, display_id TEXT, kills INTEGER, deaths INTEGER, suicides INTEGER, "
    "teamkills INTEGER, teamkilled INTEGER, skill REAL, weighted_skill REAL, kill_ratio REAL, "
    "kills_per_minute REAL, time_played INTEGER, last_seen INTEGER, connected_at INTEGER, "
    "banned INTEGER NOT NULL, bot INTEGER NOT NULL, provisional INTEGER NOT NULL, "
    "rank INTEGER, "
    // The detail record; all null when the player has none.
    "current_role TEXT, trio_a_count INTEGER, damage_given REAL, damage_taken REAL, "
    "penalty_a_count INTEGER, penalty_b_count INTEGER, penalty_c_count INTEGER, "
    "penalty_d_count INTEGER, total_gained INTEGER, total_spent INTEGER, "
    "pending_gained INTEGER, pending_spent INTEGER, trio_b_count INTEGER, "
    "trio_c_count INTEGER, score INTEGER, team_amount_matches INTEGER, "
    "team_amount_misses INTEGER, teamkills_per_hour REAL, teamkill_ratio REAL, "
    "last_activity INTEGER"};
inline const Table kPlayerMaps = {
    "player_maps", BRINDLE_OWNER
    "map TEXT, name_bytes BLOB, last_time INTEGER, kills INTEGER, deaths INTEGER, "
    "suicides INTEGER, tally_trio_a_count INTEGER, tally_score INTEGER"};
inline const Table kNameUses = {"name_uses", BRINDLE_OWNER
                                "name TEXT, name_bytes BLOB, uses INTEGER, last_used INTEGER"};
inline const Table kPlayerWeapons = {"player_weapons", BRINDLE_OWNER
                                     "weapon TEXT, name_bytes BLOB, kills INTEGER, deaths INTEGER"};
inline const Table kRivals = {"rivals", BRINDLE_OWNER
                              "opponent " BRINDLE_PLAYER_REF ", kills INTEGER, deaths INTEGER"};
inline const Table kRivalWeapons = {"rival_weapons", BRINDLE_OWNER
                                    "opponent " BRINDLE_PLAYER_REF
                                    ", weapon TEXT, name_bytes BLOB, count INTEGER"};
inline const Table kPlayerRoles = {
    "player_roles", BRINDLE_OWNER
    "role TEXT, name_bytes BLOB, times_taken INTEGER, score INTEGER, "
    "taken_at INTEGER, time_played INTEGER"};
inline const Table kTeamkills = {"teamkills", BRINDLE_OWNER
                                 "time INTEGER, victim " BRINDLE_PLAYER_REF
                                 ", map TEXT, weapon TEXT, role TEXT"};
inline const Table kWeapons = {"weapons", "name TEXT, name_bytes BLOB, kills INTEGER"};
inline const Table kMaps = {"maps",
                            "name TEXT, name_bytes BLOB, started_at INTEGER, kills INTEGER, "
                            "suicides INTEGER, starts INTEGER, rounds INTEGER, "
                            "tally_trio_a_count INTEGER, tally_score INTEGER"};
inline const Table kRoles = {"roles", "name TEXT, name_bytes BLOB, count INTEGER"};
inline const Table kWeaponAwards = {"weapon_awards",
                                    "weapon TEXT, name_bytes BLOB, best_kills INTEGER, "
                                    "holder " BRINDLE_PLAYER_REF};
inline const Table kSkillChanges = {
    "skill_changes", BRINDLE_OWNER
    "seq INTEGER PRIMARY KEY, file TEXT, line INTEGER, time INTEGER, code INTEGER, "
    "event TEXT, role TEXT, skill_before REAL, skill_after REAL, "
    "weighted_skill_before REAL, weighted_skill_after REAL"};

// The matches (brindle matches --format sqlite): one row per accepted log
// file, one per player of its single-file run. `player` is the player's
// sequence in the all-time players table (NULL when the key is not there);
// `key` is the key it is filed under in the match.
inline const Table kMatches = {
    "matches",
    "id INTEGER PRIMARY KEY, file TEXT NOT NULL, first_time INTEGER, last_time INTEGER, "
    "maps TEXT NOT NULL, player_count INTEGER NOT NULL, kills INTEGER NOT NULL"};
inline const Table kMatchPlayers = {
    "match_players",
    "match INTEGER NOT NULL REFERENCES matches(id), player " BRINDLE_PLAYER_REF ", "
    "key TEXT NOT NULL, name TEXT, team TEXT, kills INTEGER, deaths INTEGER, "
    "teamkills INTEGER, suicides INTEGER, score INTEGER, time_played INTEGER, "
    "skill REAL, skill_before REAL, skill_after REAL"};
inline const char *const kMatchIndexes[] = {
    "CREATE INDEX matches_file ON matches(file)",
    "CREATE INDEX match_players_match ON match_players(match)",
    "CREATE INDEX match_players_player ON match_players(player)",
};

#undef BRINDLE_OWNER
#undef BRINDLE_PLAYER_REF

// Every column that names a player, indexed after the rows are in.
inline const char *const kIndexes[] = {
    "CREATE INDEX player_maps_player ON player_maps(player)",
    "CREATE INDEX name_uses_player ON name_uses(player)",
    "CREATE INDEX player_weapons_player ON player_weapons(player)",
    "CREATE INDEX rivals_player ON rivals(player)",
    "CREATE INDEX rivals_opponent ON rivals(opponent)",
    "CREATE INDEX rival_weapons_player ON rival_weapons(player)",
    "CREATE INDEX rival_weapons_opponent ON rival_weapons(opponent)",
    "CREATE INDEX player_roles_player ON player_roles(player)",
    "CREATE INDEX teamkills_player ON teamkills(player)",
    "CREATE INDEX teamkills_victim ON teamkills(victim)",
    "CREATE INDEX weapon_awards_holder ON weapon_awards(holder)",
};
inline const char kSkillChangesIndex[] =
    "CREATE INDEX skill_changes_player ON skill_changes(player)";

inline const char *const kViews[] = {
    // The ranked players in the reports' order, by the name the reports show
    // (display_name_of: display_name, else name); banned players, bots and
    // provisional players have no rank.
    "CREATE VIEW leaderboard AS SELECT rank, sequence, COALESCE(display_name, name) AS name, "
    "skill, weighted_skill, kills, "
    "deaths, suicides, teamkills, kill_ratio, kills_per_minute, time_played "
    "FROM players WHERE rank IS NOT NULL ORDER BY rank",
    "CREATE VIEW player_weapon_kills AS SELECT w.player AS player, "
    "COALESCE(p.display_name, p.name) AS name, "
    "w.weapon AS weapon, w.kills AS kills FROM player_weapons AS w "
    "JOIN players AS p ON p.sequence = w.player ORDER BY w.kills DESC, w.player, w.name_bytes",
};

}  // namespace sqlite_schema
}  // namespace brindle

#endif
