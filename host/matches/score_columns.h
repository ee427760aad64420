// score_columns.h: the scoreboard's columns of the extra figures, shared by
// the text of `brindle matches FILE` and the match page: K, A, D, KA/D, DA,
// DA/M, DT, Heals, HS, Caps, each with its full name, and the rule that a
// column whose figure is 0 for every player of a table is left out.
#ifndef BRINDLE_HOST_MATCHES_SCORE_COLUMNS_H
#define BRINDLE_HOST_MATCHES_SCORE_COLUMNS_H

#include <string>
#include <vector>

#include "host/matches/match.h"

namespace brindle {

// One player's figures, or a team's added up.
struct ScoreLine {
  guint64 kills = 0, deaths = 0;
  Extras extras;
  // Damage per minute of live play (of time played in a match without
  // rounds); has_rate false without any time.
  bool has_rate = false;
  double damage_per_minute = 0.0;
};

ScoreLine score_line(const MatchPlayer &player);
// The team's sums; its damage per minute is the sum of its players'.
ScoreLine total_line(const std::vector<const MatchPlayer *> &players);

struct ScoreColumn {
  const char *head;   // "DA/M"
  const char *title;  // "damage per minute"
  // The extra figure the column shows, or kExtraMembers for one that is
  // always shown (kills, deaths, the ratio).
  size_t member;
  std::string (*cell)(const ScoreLine &line);
};

// The columns after the name, in order.
const std::vector<ScoreColumn> &score_columns();

// The columns shown for `players`: those whose figure is not 0 for all.
std::vector<const ScoreColumn *> shown_columns(const std::vector<const MatchPlayer *> &players);

}  // namespace brindle

#endif
