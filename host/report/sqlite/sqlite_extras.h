// sqlite_extras.h: the scoreboard's extra figures in the database, added
// to the tables once they are written (log_dialect = source only, so a
// database without the dialect is the one it always was): an integer
// column per member on players and match_players, matches.winner and the
// table match_teams.
#ifndef BRINDLE_HOST_SQLITE_EXTRAS_H
#define BRINDLE_HOST_SQLITE_EXTRAS_H

#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "host/report/match_record.h"
#include "host/observe/extras.h"
#include "host_config.h"
#include "stats.h"

namespace brindle {

using ExtrasByKey = std::function<Extras(const std::string &key)>;

// The column of `member` on players: its name, but the detail record's
// damage_taken (REAL) is there already, so the member's is
// extra_damage_taken.
std::string players_extra_column(size_t member);

// Adds the columns to players (filled from `extras_of` by each player's
// key) and, with `matches` (as written, in order), to match_players from
// each match's players, matches.winner and match_teams. Returns false with
// SQLite's message in *error.
bool write_sqlite_extras(sqlite3 *db, const GameStats *stats, const HostConfig *config,
                         const ExtrasByKey &extras_of, const std::vector<Match> *matches,
                         std::string *error);

}  // namespace brindle

#endif
