// match_page.cc: a match's page under matches/ (its scoreboards' rows
// rendered in parts), and the rows of matches the other pages show.
#include "host/site/site_pages.h"

#include <algorithm>
#include <cmath>

#include "host/matches/match_files.h"
#include "host/matches/match_output.h"
#include "host/report/report_text.h"
#include "host/report/tree_text.h"
#include "host/site/html_text.h"
#include "host/site/page_kit.h"
#include "host/text/text_format.h"

namespace brindle {

// The all-time record filed under a match player's key; null when none.
const PlayerStats *SiteRenderer::all_time(const std::string &key) const {
  return static_cast<const PlayerStats *>(
      g_hash_table_lookup(stats_->players.table, key.c_str()));
}

std::vector<std::string> match_page_files(const std::vector<Match> &matches) {
  std::vector<std::string> keys;
  // Named by the server too, so a page keeps its name while another
  // server's files come and go.
  for (const Match &m : matches) keys.push_back(match_key(m.server, m.file));
  return match_page_names(keys);
}

void SiteRenderer::prepare_matches() {
  if (run_.matches == nullptr) return;
  const std::vector<Match> &matches = *run_.matches;
  match_pages_ = extras_.match_names != nullptr ? *extras_.match_names : match_page_files(matches);
  newest_ = newest_first(matches);
  for (size_t i : newest_) {
    for (const MatchPlayer &mp : matches[i].players) {
      const PlayerStats *p = all_time(mp.key);
      if (p != nullptr) played_[p].push_back({i, &mp});
    }
  }
  if (extras_.board_only || !extras_.matches_at.empty()) return;
  // Teams by name, the players of each by kills; one table when no token
  // named a team.
  scoreboards_.resize(matches.size());
  for (size_t i = 0; i < matches.size(); i++) {
    // Bots are a table of their own, after the teams, whatever team token
    // the server gave them (NOTEAMBOT).
    std::map<std::string, std::vector<const MatchPlayer *>> teams;
    std::vector<const MatchPlayer *> bots;
    for (const MatchPlayer *mp : by_kills(matches[i])) {
      const PlayerStats *p = all_time(mp->key);
      if (p != nullptr && is_bot(p, run_.ranking)) bots.push_back(mp);
      else teams[mp->team].push_back(mp);
    }
    bool by_team = !(teams.size() == 1 && teams.begin()->first.empty()) || !bots.empty();
    auto add_board = [&](std::string title, std::vector<const MatchPlayer *> players) {
      ScoreboardTeam board;
      board.title = std::move(title);
      board.players = std::move(players);
      if (matches[i].has_extras) board.columns = shown_columns(board.players);
      board.parts.resize(parts_for(board.players.size()));
      scoreboards_[i].teams.push_back(std::move(board));
    };
    for (auto &team : teams) {
      add_board(!by_team ? std::string("Scoreboard")
                : team.first.empty() ? std::string("No team")
                                     : "Team " + visible_text(team.first.c_str()),
                std::move(team.second));
    }
    if (!bots.empty()) add_board("Bots", std::move(bots));
  }
}

std::string SiteRenderer::match_href(size_t index, bool from_folder) const {
  return (from_folder ? "../" : "") + extras_.matches_at + "matches/" + match_pages_[index];
}

// A match player's name, linked to the player's page when the player
// has one.
mstch::map SiteRenderer::match_player_name(const MatchPlayer &mp, bool from_folder) const {
  mstch::map name{{"name", shown_name(mp.name.c_str()).name}};
  const PlayerStats *p = all_time(mp.key);
  name["link"] = p != nullptr ? player_link(p, from_folder) : mstch::node(false);
  return name;
}

std::string SiteRenderer::joined_maps(const Match &m) const {
  std::string maps;
  for (const std::string &map : m.maps) maps += (maps.empty() ? "" : ", ") + visible_text(map.c_str());
  return maps.empty() ? "-" : maps;
}

// The newest `limit` matches (0: all) from position `begin` of the
// newest-first order, as rows of the match table on a top-level page.
mstch::map SiteRenderer::match_rows(size_t limit, size_t begin) const {
  mstch::array rows;
  if (run_.matches != nullptr) {
    for (size_t n = begin; n < newest_.size() && (limit == 0 || n < begin + limit); n++) {
      size_t i = newest_[n];
      const Match &m = (*run_.matches)[i];
      mstch::array top;
      std::vector<const MatchPlayer *> best = by_kills(m);
      if (best.size() > 3) best.resize(3);
      for (size_t k = 0; k < best.size(); k++) {
        mstch::map entry = match_player_name(*best[k], false);
        entry["kills"] = std::to_string(best[k]->kills);
        entry["last"] = k + 1 == best.size();
        top.push_back(entry);
      }
      guint32 duration = match_duration(m);
      rows.push_back(
          map_of("start", m.has_times ? shown_time(m.first_time) : std::string("-"),
                 "start_value", m.has_times ? std::to_string(m.first_time) : std::string(),
                 "duration", format_duration(duration),
                 "duration_value", std::to_string(duration),
                 "maps", joined_maps(m),
                 "players", std::to_string(m.players.size()),
                 "kills", std::to_string(m.kills()),
                 "top", top,
                 "file", visible_text(m.file.c_str()),
                 "href", match_href(i, false)));
    }
  }
  return map_of("has_matches", !rows.empty(), "matches", std::move(rows));
}

// The skill columns of a match player: before, after, change.
void SiteRenderer::skill_columns(const MatchPlayer &mp, mstch::map *row) {
  (*row)["before"] = shown_skill(mp.has_skill, mp.skill_before);
  (*row)["before_value"] = mp.has_skill ? exact_double(mp.skill_before) : std::string();
  (*row)["after"] = shown_skill(mp.has_skill, mp.skill_after);
  (*row)["after_value"] = mp.has_skill ? exact_double(mp.skill_after) : std::string();
  double change = mp.skill_after - mp.skill_before;
  (*row)["change"] = mp.has_skill && std::isfinite(change) ? format_text("%+.1f", change)
                                                             : std::string("-");
  (*row)["change_value"] = mp.has_skill ? exact_double(change) : std::string();
}

// Rows [part * kRowsPerPart, ...) of a team's scoreboard, the
// text of the scoreboard_rows template; only this task writes the part.
bool SiteRenderer::scoreboard_part(ScoreboardTeam *team, size_t part) const {
  // A match with the extra figures always shows some of their columns.
  bool with_figures = !team->columns.empty();
  size_t begin = part * kRowsPerPart;
  size_t end = std::min(team->players.size(), begin + kRowsPerPart);
  mstch::array players;
  players.reserve(end - begin);
  for (size_t n = begin; n < end; n++) {
    const MatchPlayer *mp = team->players[n];
    std::string roles;
    for (const MatchRole &role : mp->roles) {
      roles += (roles.empty() ? "" : ", ") + visible_text(role.role.c_str());
    }
    mstch::map row = match_player_name(*mp, true);
    merge(&row, map_of("kills", std::to_string(mp->kills),
                       "deaths", std::to_string(mp->deaths),
                       "teamkills", std::to_string(mp->teamkills),
                       "suicides", std::to_string(mp->suicides),
                       "score", mp->has_score ? std::to_string(mp->score) : std::string("-"),
                       "played", format_duration(mp->time_played),
                       "played_value", std::to_string(mp->time_played),
                       "roles", roles.empty() ? std::string("-") : roles));
    skill_columns(*mp, &row);
    if (with_figures) merge(&row, figure_row(*team, *mp));
    players.push_back(std::move(row));
  }
  team->parts[part] = rows_text(with_figures ? "scoreboard_figures_rows.mustache"
                                             : "scoreboard_rows.mustache",
                                "players", std::move(players));
  return true;
}

namespace {

// A table's rows, cut out of its rendered parts before each "<tr", which
// no escaped text holds. Together they are the parts' text to the byte,
// whatever a theme's row template writes.
std::vector<std::string_view> rows_of(const std::vector<std::string> &parts) {
  std::vector<std::string_view> rows;
  for (const std::string &part : parts) {
    std::string_view text(part);
    size_t at = 0;
    while (at < text.size()) {
      size_t next = text.find("<tr", at + 1);
      rows.push_back(text.substr(at, next == std::string_view::npos ? next : next - at));
      at = next == std::string_view::npos ? text.size() : next;
    }
  }
  return rows;
}

}  // namespace

// A match's page, its scoreboards' rows spliced in from their parts,
// which are released once written; rows past the page's share go on
// further pages (scoreboard_pages.cc).
bool SiteRenderer::match_page(size_t index) {
  const Match &m = (*run_.matches)[index];
  std::string file = visible_text(m.file.c_str());
  // With the extra figures the title names the map and the result.
  mstch::map figures;
  if (m.has_extras) figures = match_figures(index);
  std::string title = m.has_extras ? visible_text(match_title(m).c_str()) : "Match " + file;
  mstch::map context = page(title, "../", "The scoreboard of match " + file + ".");
  std::vector<ScoreboardTeam> &teams = scoreboards_[index].teams;
  std::vector<std::vector<std::string_view>> rows;
  std::vector<std::vector<size_t>> sizes;
  for (const ScoreboardTeam &team : teams) {
    rows.push_back(rows_of(team.parts));
    sizes.emplace_back();
    for (std::string_view row : rows.back()) sizes.back().push_back(row.size());
  }
  ScoreboardLayout layout = lay_out_scoreboard(sizes);
  size_t page_count = layout.rest.size() + 1;
  // The page of each team's first row past the match's page.
  std::vector<size_t> more_at(teams.size(), 0);
  for (size_t n = layout.rest.size(); n-- > 0;) {
    for (const RowSlice &slice : layout.rest[n]) more_at[slice.team] = n + 2;
  }
  mstch::array team_list;
  std::vector<std::vector<std::string>> shown(teams.size());
  std::vector<std::vector<std::string> *> markers;
  for (size_t t = 0; t < teams.size(); t++) {
    const ScoreboardTeam &team = teams[t];
    std::string text;
    for (size_t r = 0; r < layout.first[t]; r++) text.append(rows[t][r]);
    shown[t].push_back(std::move(text));
    mstch::map entry = map_of("title", team.title, "rows", rows_marker(markers.size()));
    markers.push_back(&shown[t]);
    entry["figures"] = m.has_extras ? mstch::node(map_of("columns", figure_heads(team)))
                                    : mstch::node(false);
    entry["total"] = m.has_extras ? mstch::node(figure_total(team)) : mstch::node(false);
    size_t listed = layout.first[t], all = team.players.size();
    entry["more"] = listed == all ? mstch::node(false) : mstch::node(map_of(
        "shown", grouped(static_cast<gint64>(listed)), "count", grouped(static_cast<gint64>(all)),
        "rest", grouped(static_cast<gint64>(all - listed)),
        "href", match_part_href(index, more_at[t]) + "#team-" + std::to_string(t + 1)));
    team_list.push_back(std::move(entry));
  }
  for (const char *key : {"heading", "result", "matrix", "awards"}) {
    context[key] = m.has_extras ? figures[key] : mstch::node(false);
  }
  guint32 duration = match_duration(m);
  merge(&context, map_of("file", file,
                         "server", m.server.empty() ? mstch::node(false) : mstch::node(visible_text(m.server.c_str())),
                         "start", m.has_times ? shown_time(m.first_time) : std::string("-"),
                         "end", m.has_times ? shown_time(m.last_time) : std::string("-"),
                         "duration", format_duration(duration),
                         "maps", joined_maps(m),
                         "player_count", std::to_string(m.players.size()),
                         "kills", std::to_string(m.kills()),
                         "teams", team_list,
                         "paged", page_count > 1,
                         "pages", scoreboard_pager(index, 1, page_count),
                         "previous", false,
                         "next", page_count > 1 ? mstch::node(match_part_href(index, 2))
                                                : mstch::node(false),
                         "json", json_link(match_href(index, false))));
  // The match's JSON is written before the pages (write_match_json).
  bool written = emit_spliced(match_href(index, false), "match.mustache", context, markers) &&
                 more_pages(index, layout, rows);
  for (ScoreboardTeam &team : teams) std::vector<std::string>().swap(team.parts);
  return written;
}

}  // namespace brindle
