// ranking.h: the one order in which every output ranks players: skill
// descending (a skill that is not a number last), then the bytes of the
// name, then `sequence`, so that two runs over the same logs always list
// players alike. Some players are counted but not ranked, and every output
// lists them apart, each group in the same order: the banned (the host's
// is_banned), then bots, then provisional players with too few kills. And
// the one rule for the name shown for a player.
#ifndef BRINDLE_HOST_RANKING_H
#define BRINDLE_HOST_RANKING_H

#include <string>
#include <unordered_set>
#include <vector>

#include "stats.h"

namespace brindle {

struct Session;  // host/session/session.h

// Who is not ranked besides the banned; the default ranks everyone else.
struct RankingRules {
  // [report] bot_names: glob patterns (g_pattern_match_simple) matched
  // against a player's name.
  std::vector<std::string> bot_patterns;
  // Names that came with the id BOT (platform_ids): a player with such a
  // name and no account id (its id is its name) is a bot.
  std::unordered_set<std::string> bot_names;
  // [report] rank_min_kills: fewer kills make a player provisional.
  guint32 min_kills = 0;
};

struct PlayerRanking {
  std::vector<const PlayerStats *> ranked;  // rank i + 1 is ranked[i]
  std::vector<const PlayerStats *> banned;  // listed apart, in the same order
  std::vector<const PlayerStats *> bots;
  std::vector<const PlayerStats *> provisional;
  guint32 min_kills = 0;  // the rules' rank_min_kills, for the headings
};

// The name every output shows for a player: its display_name (in identity
// mode 1 the name it used most), or its name when finalisation left none;
// "" when it has neither. Raw log bytes: each output escapes them its way.
const char *display_name_of(const PlayerStats *player);

// True when `a` ranks before `b`: a strict total order over distinct
// records of one tree (their sequences differ).
bool ranks_before(const PlayerStats *a, const PlayerStats *b);

// True when the rules make `player` a bot.
bool is_bot(const PlayerStats *player, const RankingRules &rules);

// Who the outputs list apart from the ranked players, from the settings
// and (after the run) the names the platform_ids split saw with id BOT.
RankingRules ranking_rules(const Session &session);

// Every player of `stats` in ranking order, the banned, the bots and the
// provisional apart (a player in the first group that applies). Asks the
// host's is_banned with each player's name and id.
PlayerRanking rank_players(const GameStats *stats, const RankingRules &rules = RankingRules());

// The heading of the provisional players' list:
// "Provisional (fewer than 5 kills, not ranked)".
std::string provisional_heading(guint32 min_kills);

}  // namespace brindle

#endif
