// match_output.cc: the text and JSON of brindle matches.
#include "host/matches/match_output.h"

#include <algorithm>
#include <map>

#include "host/matches/score_columns.h"
#include "host/report/json_writer.h"
#include "host/report/report_json.h"
#include "host/report/report_text.h"
#include "host/report/text_table.h"
#include "host/report/tree_text.h"
#include "host/text/terminal_text.h"
#include "host/text/text_format.h"

namespace brindle {

// Returns indexes into matches, so nothing is copied. Matches with times come before those
// without, and ties go to the higher index; as no two entries compare equal, the order is always
// the same.
std::vector<size_t> newest_first(const std::vector<Match> &matches) {
  std::vector<size_t> order;
  for (size_t i = 0; i < matches.size(); i++) order.push_back(i);
  std::sort(order.begin(), order.end(), [&matches](size_t a, size_t b) {
    const Match &x = matches[a], &y = matches[b];
    if (x.has_times != y.has_times) return x.has_times;
    if (x.has_times && x.first_time != y.first_time) return x.first_time > y.first_time;
    return a > b;
  });
  return order;
}

// More kills first, then fewer deaths, then the key. The pointers lead into match, which must
// outlive them and keep its players in place.
std::vector<const MatchPlayer *> by_kills(const Match &match) {
  std::vector<const MatchPlayer *> players;
  for (const MatchPlayer &p : match.players) players.push_back(&p);
  std::sort(players.begin(), players.end(), [](const MatchPlayer *a, const MatchPlayer *b) {
    if (a->kills != b->kills) return a->kills > b->kills;
    if (a->deaths != b->deaths) return a->deaths < b->deaths;
    return a->key < b->key;
  });
  return players;
}

// Gives 0 without times or when they run backwards. The subtraction is done in 64 bits because the
// distance between two 32-bit times may not fit in a signed 32-bit value.
guint32 match_duration(const Match &match) {
  if (!match.has_times || match.last_time < match.first_time) return 0;
  return static_cast<guint32>(static_cast<gint64>(match.last_time) - match.first_time);
}

namespace {

// Names taken from logs go through this before they are put in the text output; the JSON functions
// use append_json_string instead.
std::string safe(const std::string &text) { return terminal_safe(text.data(), text.size()); }

// ", "teams": [...], "winner": ..." of a match with the extra figures.
void append_teams_json(std::string *out, const Match &m) {
  *out += ", \"teams\": [";
  // A team without a score is still listed, with null as its score, so that a reader can tell it
  // from a team that scored 0.
  for (size_t i = 0; i < m.teams.size(); i++) {
    const TeamResult &team = m.teams[i];
    *out += i == 0 ? "{\"name\": " : ", {\"name\": ";
    append_json_string(out, team.name.data(), team.name.size());
    *out += ", \"score\": ";
    *out += team.has_score ? std::to_string(team.score) : std::string("null");
    *out += ", \"rounds_won\": " + std::to_string(team.rounds_won) + "}";
  }
  *out += "], \"winner\": ";
  // winner() gives an index into teams, negative when there is no winner, which becomes null.
  int winner = m.winner();
  if (winner < 0) {
    *out += "null";
  } else {
    const std::string &name = m.teams[static_cast<size_t>(winner)].name;
    append_json_string(out, name.data(), name.size());
  }
}

std::string joined_maps(const Match &match) {
  std::string maps;
  for (const std::string &map : match.maps) maps += (maps.empty() ? "" : ", ") + safe(map);
  return maps.empty() ? "-" : maps;
}

// Shows a change such as "1000.0 -> 1012.5", or "-" while has_skill is unset.
std::string skill_change(const MatchPlayer &p) {
  if (!p.has_skill) return "-";
  return format_text("%.1f -> %.1f", p.skill_before, p.skill_after);
}

// Keeps the order of p.roles, which match_of_tree sorted by how often each role was taken.
std::string roles_of(const MatchPlayer &p) {
  std::string roles;
  for (const MatchRole &role : p.roles) roles += (roles.empty() ? "" : ", ") + safe(role.role);
  return roles.empty() ? "-" : roles;
}

}  // namespace

// One row per match in newest_first order; top limits the rows, and 0 means no limit.
std::string render_match_list(const std::vector<Match> &matches, unsigned top) {
  TextTable table({{"Start", false, true},
                   {"Duration", true, true},
                   {"Maps", false, false},
                   {"Players", true, true},
                   {"Kills", true, true},
                   {"Top by kills", false, false},
                   {"File", false, true}});
  for (size_t i : newest_first(matches)) {
    if (top != 0 && table.row_count() >= top) break;
    const Match &m = matches[i];
    std::string best;
    std::vector<const MatchPlayer *> players = by_kills(m);
    // Names at most three players, each with the number of kills, such as "Ann 12, Bob 9, Cid 7".
    for (size_t k = 0; k < players.size() && k < 3; k++) {
      best += (best.empty() ? "" : ", ") + safe(players[k]->name) + " " +
              std::to_string(players[k]->kills);
    }
    table.add_row({m.has_times ? local_time(m.first_time) : std::string("-"),
                   format_duration(match_duration(m)), joined_maps(m),
                   std::to_string(m.players.size()), std::to_string(m.kills()),
                   best.empty() ? std::string("-") : best, safe(m.file)});
  }
  // The count covers all matches given, even when top cut the table short.
  return format_text("Matches: %zu, newest first\n\n", matches.size()) + table.render();
}

// Writes the head lines and then one table per team. Without extras the tables have plain K and D
// columns; with them, shown_columns chooses.
std::string render_scoreboard(const Match &m) {
  std::string out = "Match " + safe(m.file) + "\n";
  out += "Start:    " + (m.has_times ? local_time(m.first_time) : std::string("-")) + "\n";
  out += "Duration: " + format_duration(match_duration(m)) + "\n";
  out += "Maps:     " + joined_maps(m) + "\n";
  if (m.has_extras) {
    std::string result = match_result(m);
    out += "Result:   " + (result.empty() ? std::string("-") : safe(result)) + "\n";
  }
  out += format_text("Players:  %zu, kills: %llu\n", m.players.size(),
                     static_cast<unsigned long long>(m.kills()));
  // The map sorts teams by name, so players without a team come first under "(none)". Filling it
  // from by_kills keeps that order within each team.
  std::map<std::string, std::vector<const MatchPlayer *>> teams;
  for (const MatchPlayer *p : by_kills(m)) teams[p->team].push_back(p);
  // When no player has a team there is one unnamed group, and the "Team" line is left out.
  bool by_team = !(teams.size() == 1 && teams.begin()->first.empty());
  for (const auto &team : teams) {
    out += "\n";
    if (by_team) out += "Team " + (team.first.empty() ? std::string("(none)") : safe(team.first)) + "\n";
    std::vector<TextColumn> columns = {{"Name", false, false}};
    std::vector<const ScoreColumn *> extra;
    if (m.has_extras) {
      // Chosen from this team's players alone, so two teams' tables may have different columns.
      extra = shown_columns(team.second);
      for (const ScoreColumn *column : extra) columns.push_back({column->head, true, true});
    } else {
      columns.push_back({"K", true, true});
      columns.push_back({"D", true, true});
    }
    // The cells are added below in this same order; a column added here needs its cell at the same
    // place there.
    for (TextColumn column : std::vector<TextColumn>{
                     {"TK", true, true},
                     {"Suicides", true, true},
                     {"Score", true, true},
                     {"Played", true, true},
                     {"Roles", false, false},
                     {"Skill before -> after", false, false}}) {
      columns.push_back(std::move(column));
    }
    TextTable table(std::move(columns));
    for (const MatchPlayer *p : team.second) {
      std::vector<std::string> cells = {safe(p->name)};
      if (m.has_extras) {
        // Computed once per player, then each chosen column takes its cell from it, in the order
        // the heads were added.
        ScoreLine line = score_line(*p);
        for (const ScoreColumn *column : extra) cells.push_back(column->cell(line));
      } else {
        cells.push_back(std::to_string(p->kills));
        cells.push_back(std::to_string(p->deaths));
      }
      for (std::string cell : {std::to_string(p->teamkills), std::to_string(p->suicides),
                               p->has_score ? std::to_string(p->score) : std::string("-"),
                               format_duration(p->time_played), roles_of(*p), skill_change(*p)}) {
        cells.push_back(std::move(cell));
      }
      table.add_row(std::move(cells));
    }
    out += table.render();
  }
  return out;
}

// A match's members before its players' elements, up to "players": [.
void append_match_head(std::string *out, const Match &m) {
  *out += "{\"file\": ";
  append_json_string(out, m.file.data(), m.file.size());
  *out += ", \"first_time\": ";
  *out += m.has_times ? std::to_string(m.first_time) : std::string("null");
  *out += ", \"last_time\": ";
  *out += m.has_times ? std::to_string(m.last_time) : std::string("null");
  *out += ", \"maps\": [";
  for (size_t k = 0; k < m.maps.size(); k++) {
    if (k != 0) *out += ", ";
    append_json_string(out, m.maps[k].data(), m.maps[k].size());
  }
  *out += "], \"players\": [";
}

// p.json must hold the player's object, so the match has to be built with with_json. An object
// {"name": "A"} loses its last brace, gets the further members and is closed again at the end.
void append_match_player(std::string *out, const Match &m, const MatchPlayer &p) {
  // The report's object less its closing brace, then the two members.
  out->append(p.json, 0, p.json.empty() ? 0 : p.json.size() - 1);
  *out += ", \"skill_before\": ";
  if (p.has_skill) {
    append_json_double(out, p.skill_before);
  } else {
    *out += "null";
  }
  *out += ", \"skill_after\": ";
  if (p.has_skill) {
    append_json_double(out, p.skill_after);
  } else {
    *out += "null";
  }
  // The member is left out, not null, for a match without extra figures.
  if (m.has_extras) {
    *out += ", \"extras\": ";
    JsonWriter json;
    write_extras(&json, p.extras);
    *out += json.text();
  }
  *out += "}";
}

// The members after the players' elements, from the list's "]" on.
void append_match_tail(std::string *out, const Match &m) {
  *out += "]";
  if (m.has_extras) append_teams_json(out, m);
  *out += "}";
}

namespace {

// The document of `count` matches, the i-th of them at(i), with
// `first_members` ("NAME": VALUE, ...) before "matches". The text is
// reserved whole first: a large match's is tens of megabytes, which
// growing by doubling would hold twice over.
template <typename At>
std::string matches_json(size_t count, At at, const std::string &first_members = "") {
  // An estimate, not a limit: 64 bytes, the first members, and per player the JSON plus 128 for
  // what is added. Two players with 1000 bytes each give 2320. A longer text merely makes the
  // string grow.
  size_t size = 64 + first_members.size();
  for (size_t i = 0; i < count; i++) {
    for (const MatchPlayer &p : at(i).players) size += p.json.size() + 128;
  }
  std::string out;
  out.reserve(size);
  // Nothing is put between first_members and "matches", so a text that is not empty must end with
  // its own comma.
  out += "{" + first_members + "\"matches\": [";
  for (size_t i = 0; i < count; i++) {
    // at is called again for an index already used for the size, so it must give the same match
    // both times.
    const Match &m = at(i);
    out += i == 0 ? "\n" : ",\n";
    append_match_head(&out, m);
    for (size_t k = 0; k < m.players.size(); k++) {
      if (k != 0) out += ", ";
      append_match_player(&out, m, m.players[k]);
    }
    append_match_tail(&out, m);
  }
  // Without matches the brackets close on the same line, giving {"matches": []}.
  out += count == 0 ? "]}\n" : "\n]}\n";
  return out;
}

}  // namespace

std::string render_matches_json(const std::vector<Match> &matches) {
  // The return type is spelled out because a lambda would otherwise return a Match by value and
  // copy it, players' JSON included, at each call. The matches keep the order given; they are not
  // sorted newest first.
  return matches_json(matches.size(), [&matches](size_t i) -> const Match & { return matches[i]; });
}

// Uses the same document form as the list, so a reader finds the match as the one element of
// "matches".
std::string render_match_json(const Match &match, const std::string &first_members) {
  return matches_json(1, [&match](size_t) -> const Match & { return match; }, first_members);
}

}  // namespace brindle
