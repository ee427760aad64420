// ranking.cc: the players' ranking order shared by the reports and the site.
#include "host/report/ranking.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/session/session.h"
#include "host_api.h"

namespace brindle {

// Splits a run's players into groups and sorts each group by the same comparison. ranking_rules
// gathers the rules from the session, and rank_players walks the player list once, files each
// record under the first group that fits, then sorts. The groups hold pointers to the records in
// `stats`, so a PlayerRanking is usable only while those live.
const char *display_name_of(const PlayerStats *player) {
  if (player->display_name != nullptr) return player->display_name;
  return player->name != nullptr ? player->name : "";
}

bool ranks_before(const PlayerStats *a, const PlayerStats *b) {
  bool a_nan = std::isnan(a->skill), b_nan = std::isnan(b->skill);
  // A NaN compares false with every number, which would break the strict order std::sort needs;
  // two NaNs are left to the name.
  if (a_nan != b_nan) return b_nan;
  if (!a_nan && a->skill != b->skill) return a->skill > b->skill;
  const char *name_a = a->name != nullptr ? a->name : "";
  const char *name_b = b->name != nullptr ? b->name : "";
  int names = std::strcmp(name_a, name_b);
  if (names != 0) return names < 0;
  return a->sequence < b->sequence;
}

bool is_bot(const PlayerStats *player, const RankingRules &rules) {
  const char *name = player->name != nullptr ? player->name : "";
  const char *id = player->id != nullptr ? player->id : "";
  // Needs both: a player whose id differs from its name is not a bot by this test, though a
  // pattern below may still make it one.
  if (std::strcmp(name, id) == 0 && rules.bot_names.count(name) != 0) return true;
  for (const std::string &pattern : rules.bot_patterns) {
    if (g_pattern_match_simple(pattern.c_str(), name)) return true;
  }
  return false;
}

PlayerRanking rank_players(const GameStats *stats, const RankingRules &rules) {
  PlayerRanking ranking;
  ranking.min_kills = rules.min_kills;
  for (GSList *it = stats->players.list; it != nullptr; it = it->next) {
    const auto *player = static_cast<const PlayerStats *>(it->data);
    // The order of the tests decides: a banned bot with too few kills lands in `banned` alone.
    // With min_kills 0 nobody is provisional.
    if (is_banned(player->name, player->id) != 0) {
      ranking.banned.push_back(player);
    } else if (is_bot(player, rules)) {
      ranking.bots.push_back(player);
    } else if (player->kills < rules.min_kills) {
      ranking.provisional.push_back(player);
    } else {
      ranking.ranked.push_back(player);
    }
  }
  for (auto *group : {&ranking.ranked, &ranking.banned, &ranking.bots, &ranking.provisional}) {
    std::sort(group->begin(), group->end(), ranks_before);
  }
  return ranking;
}

std::string provisional_heading(guint32 min_kills) {
  return "Provisional (fewer than " + std::to_string(min_kills) + " kill" +
         (min_kills == 1 ? "" : "s") + ", not ranked)";
}

RankingRules ranking_rules(const Session &session) {
  RankingRules rules;
  rules.bot_patterns = session.settings.bot_names;
  rules.bot_names = session.platform_ids.bot_names();
  rules.min_kills = session.settings.rank_min_kills;
  return rules;
}

}  // namespace brindle
