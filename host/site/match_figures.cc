// match_figures.cc: the scoreboard's extra figures on a match's page (log_dialect
// = source): the title with the result, the columns K, A, D, KA/D, DA,
// DA/M, DT, Heals, HS and Caps with each team's totals, the kill matrix
// and the match's awards.
#include "host/site/site_pages.h"

#include <algorithm>
#include <set>

#include "host/matches/match_output.h"
#include "host/site/html_text.h"
#include "host/site/page_kit.h"

namespace brindle {

namespace {

mstch::array cells_of(const std::vector<const ScoreColumn *> &columns, const ScoreLine &line) {
  mstch::array cells;
  for (const ScoreColumn *column : columns) {
    std::string text = column->cell(line);
    cells.push_back(map_of("text", text));
  }
  return cells;
}

// The awards: who did the most of a figure (the first by the scoreboard's
// order when several did as much); none when nobody did any.
struct Award {
  const char *title;
  size_t member;
};
constexpr Award kAwards[] = {{"Most damage", kDamage},
                             {"Most healing", kHealing},
                             {"Most captures", kCaptures}};

// The most players the kill matrix shows: its cells grow with the square.
constexpr size_t kMatrixPlayers = 64;

}  // namespace

mstch::array SiteRenderer::figure_heads(const ScoreboardTeam &team) {
  mstch::array heads;
  for (const ScoreColumn *column : team.columns) {
    std::string title = column->title;
    title[0] = static_cast<char>(g_ascii_toupper(title[0]));
    heads.push_back(map_of("head", std::string(column->head), "title", title));
  }
  return heads;
}

mstch::map SiteRenderer::figure_row(const ScoreboardTeam &team, const MatchPlayer &mp) {
  return map_of("cells", cells_of(team.columns, score_line(mp)));
}

// The totals row: the figures added up, then the team's teamkills,
// suicides and score; the other columns hold nothing that adds up.
mstch::map SiteRenderer::figure_total(const ScoreboardTeam &team) {
  guint64 teamkills = 0;
  gint64 suicides = 0, score = 0;
  for (const MatchPlayer *p : team.players) {
    teamkills += p->teamkills;
    suicides += p->suicides;
    score += p->has_score ? p->score : 0;
  }
  return map_of("cells", cells_of(team.columns, total_line(team.players)),
                "teamkills", std::to_string(teamkills), "suicides", std::to_string(suicides),
                "score", std::to_string(score));
}

// The heading, the result, the kill matrix and the awards of a match with
// the extra figures; the players in the scoreboards' order.
mstch::map SiteRenderer::match_figures(size_t index) const {
  const Match &m = (*run_.matches)[index];
  std::vector<const MatchPlayer *> players;
  for (const ScoreboardTeam &team : scoreboards_[index].teams) {
    players.insert(players.end(), team.players.begin(), team.players.end());
  }
  std::string result = match_result(m);
  mstch::map figures = map_of(
      "heading", visible_text(match_title(m).c_str()),
      "result", result.empty() ? mstch::node(false) : mstch::node(visible_text(result.c_str())));
  // Kills of each row's player by each column's; only players in a kill.
  std::vector<const MatchPlayer *> in_kills;
  for (const MatchPlayer *p : players) {
    bool any = !p->victims.empty();
    for (const MatchPlayer *q : players) {
      for (const auto &victim : q->victims) any = any || victim.first == p->key;
    }
    if (any) in_kills.push_back(p);
  }
  // A page stays within its size: past kMatrixPlayers, the table holds
  // those with the most kills, still in the scoreboards' order.
  bool cut = in_kills.size() > kMatrixPlayers;
  if (cut) {
    std::vector<const MatchPlayer *> most = in_kills;
    std::stable_sort(most.begin(), most.end(), [](const MatchPlayer *a, const MatchPlayer *b) {
      return a->kills > b->kills;
    });
    std::set<const MatchPlayer *> kept(most.begin(), most.begin() + kMatrixPlayers);
    in_kills.erase(std::remove_if(in_kills.begin(), in_kills.end(),
                                  [&kept](const MatchPlayer *p) { return kept.count(p) == 0; }),
                   in_kills.end());
  }
  if (!in_kills.empty()) {
    mstch::array victims, killers;
    for (const MatchPlayer *p : in_kills) victims.push_back(match_player_name(*p, true));
    for (const MatchPlayer *killer : in_kills) {
      mstch::array cells;
      for (const MatchPlayer *victim : in_kills) {
        guint32 kills = 0;
        for (const auto &v : killer->victims) {
          if (v.first == victim->key) kills = v.second;
        }
        cells.push_back(map_of("text", kills == 0 ? std::string("") : std::to_string(kills),
                               "self", killer == victim));
      }
      mstch::map row = match_player_name(*killer, true);
      row["cells"] = std::move(cells);
      killers.push_back(std::move(row));
    }
    figures["matrix"] = map_of("victims", std::move(victims), "killers", std::move(killers),
                               "cut", cut ? mstch::node(std::to_string(kMatrixPlayers))
                                          : mstch::node(false));
  } else {
    figures["matrix"] = false;
  }
  mstch::array awards;
  for (const Award &award : kAwards) {
    const MatchPlayer *best = nullptr;
    for (const MatchPlayer *p : players) {
      if (p->extras[award.member] > 0 &&
          (best == nullptr || p->extras[award.member] > best->extras[award.member])) {
        best = p;
      }
    }
    if (best == nullptr) continue;
    mstch::map entry = match_player_name(*best, true);
    entry["award"] = std::string(award.title);
    entry["figure"] = std::to_string(best->extras[award.member]);
    awards.push_back(std::move(entry));
  }
  figures["awards"] = awards.empty() ? mstch::node(false) : mstch::node(map_of("list", std::move(awards)));
  return figures;
}

}  // namespace brindle
