// ranking.h: the one order in which every output ranks players: skill
// descending (a skill that is not a number last), then the bytes of the
// name, then `sequence`, so that two runs over the same logs always list
// players alike. Banned players (the host's is_banned) are not ranked. And
// the one rule for the name shown for a player.
#ifndef BRINDLE_HOST_RANKING_H
#define BRINDLE_HOST_RANKING_H

#include <vector>

#include "stats.h"

namespace brindle {

struct PlayerRanking {
  std::vector<const PlayerStats *> ranked;  // rank i + 1 is ranked[i]
  std::vector<const PlayerStats *> banned;  // listed apart, in the same order
};

// The name every output shows for a player: its display_name (in identity
// mode 1 the name it used most), or its name when finalisation left none;
// "" when it has neither. Raw log bytes: each output escapes them its way.
const char *display_name_of(const PlayerStats *player);

// True when `a` ranks before `b`: a strict total order over distinct
// records of one tree (their sequences differ).
bool ranks_before(const PlayerStats *a, const PlayerStats *b);

// Every player of `stats` in ranking order, the banned ones apart. Asks the
// host's is_banned with each player's name and id.
PlayerRanking rank_players(const GameStats *stats);

}  // namespace brindle

#endif
