// ranking.cc: the players' ranking order shared by the reports and the site.
#include "host/report/ranking.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host_api.h"

namespace brindle {

const char *display_name_of(const PlayerStats *player) {
  if (player->display_name != nullptr) return player->display_name;
  return player->name != nullptr ? player->name : "";
}

bool ranks_before(const PlayerStats *a, const PlayerStats *b) {
  bool a_nan = std::isnan(a->skill), b_nan = std::isnan(b->skill);
  if (a_nan != b_nan) return b_nan;
  if (!a_nan && a->skill != b->skill) return a->skill > b->skill;
  const char *name_a = a->name != nullptr ? a->name : "";
  const char *name_b = b->name != nullptr ? b->name : "";
  int names = std::strcmp(name_a, name_b);
  if (names != 0) return names < 0;
  return a->sequence < b->sequence;
}

PlayerRanking rank_players(const GameStats *stats) {
  PlayerRanking ranking;
  for (GSList *it = stats->players.list; it != nullptr; it = it->next) {
    const auto *player = static_cast<const PlayerStats *>(it->data);
    bool banned = is_banned(player->name, player->id) != 0;
    (banned ? ranking.banned : ranking.ranked).push_back(player);
  }
  std::sort(ranking.ranked.begin(), ranking.ranked.end(), ranks_before);
  std::sort(ranking.banned.begin(), ranking.banned.end(), ranks_before);
  return ranking;
}

}  // namespace brindle
