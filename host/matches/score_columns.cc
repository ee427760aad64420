// score_columns.cc: the scoreboard's columns of the extra figures.
#include "host/matches/score_columns.h"

#include "host/text/text_format.h"

namespace brindle {

namespace {

// Turns players' match figures into scoreboard cells. score_line derives one player's figures,
// total_line adds such lines up for a team, and the column table pairs each heading with the
// function that prints its cell. Player rows and team totals share one line type, so the same cell
// functions serve both.
std::string number(guint64 value) { return std::to_string(value); }

// (kills + assists) per death; with no death, per one.
std::string ratio(const ScoreLine &line) {
  // 10 kills and 5 assists give 3.75 with 4 deaths and 15.00 with none.
  double gained = static_cast<double>(line.kills + line.extras[kAssists]);
  double deaths = static_cast<double>(line.deaths == 0 ? 1 : line.deaths);
  return format_text("%.2f", gained / deaths);
}

std::string rate(const ScoreLine &line) {
  return line.has_rate ? format_text("%.0f", line.damage_per_minute) : std::string("-");
}

const std::vector<ScoreColumn> kColumns = {
    {"K", "kills", kExtraMembers, [](const ScoreLine &l) { return number(l.kills); }},
    {"A", "assists", kAssists, [](const ScoreLine &l) { return number(l.extras[kAssists]); }},
    {"D", "deaths", kExtraMembers, [](const ScoreLine &l) { return number(l.deaths); }},
    {"KA/D", "kills and assists per death", kExtraMembers, ratio},
    {"DA", "damage", kDamage, [](const ScoreLine &l) { return number(l.extras[kDamage]); }},
    {"DA/M", "damage per minute", kDamage, rate},
    {"DT", "damage taken", kDamageTaken,
     [](const ScoreLine &l) { return number(l.extras[kDamageTaken]); }},
    {"Heals", "healing done (medics)", kHealing,
     [](const ScoreLine &l) { return number(l.extras[kHealing]); }},
    {"HS", "headshots", kHeadshots, [](const ScoreLine &l) { return number(l.extras[kHeadshots]); }},
    {"Caps", "captures", kCaptures, [](const ScoreLine &l) { return number(l.extras[kCaptures]); }},
};

}  // namespace

ScoreLine score_line(const MatchPlayer &player) {
  ScoreLine line;
  line.kills = player.kills;
  line.deaths = player.deaths;
  line.extras = player.extras;
  guint64 seconds = player.extras[kLiveSeconds] != 0 ? player.extras[kLiveSeconds]
                                                     : player.time_played;
  if (seconds != 0) {
    line.has_rate = true;
    // 4500 damage in 900 seconds gives 300 per minute; with 0 seconds the division is skipped and
    // the cell prints a dash.
    line.damage_per_minute =
        static_cast<double>(player.extras[kDamage]) * 60.0 / static_cast<double>(seconds);
  }
  return line;
}

ScoreLine total_line(const std::vector<const MatchPlayer *> &players) {
  ScoreLine total;
  for (const MatchPlayer *p : players) {
    ScoreLine line = score_line(*p);
    total.kills += line.kills;
    total.deaths += line.deaths;
    total.extras.add(line.extras);
    // Rates are added, not recomputed from the summed damage: players at 300 and 200 make a team
    // rate of 500.
    if (line.has_rate) {
      total.has_rate = true;
      total.damage_per_minute += line.damage_per_minute;
    }
  }
  return total;
}

const std::vector<ScoreColumn> &score_columns() { return kColumns; }

std::vector<const ScoreColumn *> shown_columns(const std::vector<const MatchPlayer *> &players) {
  std::vector<const ScoreColumn *> shown;
  for (const ScoreColumn &column : kColumns) {
    // Starting out true also keeps the loop from indexing extras with kExtraMembers, which stands
    // for no single figure.
    bool any = column.member == kExtraMembers;  // always shown
    for (size_t i = 0; !any && i < players.size(); i++) {
      any = players[i]->extras[column.member] != 0;
    }
    // The pointer leads into kColumns, which is const and has static storage, so it stays valid
    // after the return.
    if (any) shown.push_back(&column);
  }
  return shown;
}

}  // namespace brindle
