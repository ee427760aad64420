// site_boards.cc: the boards of a site's runs, the moves between them and
// the words the boards use for their periods.
#include "host/site/site_boards.h"

#include "host/report/ranking.h"
#include "host/report/tree_text.h"
#include "host/site/player_address.h"

namespace brindle {

// The last character is the unit and the rest is the count, kept as text, so `length` must not be
// empty. A unit other than d or w reads as months.
std::string period_words(const std::string &length) {
  std::string count = length.substr(0, length.size() - 1);
  const char *unit = length.back() == 'd' ? "day" : length.back() == 'w' ? "week" : "month";
  return count + " " + unit + (count == "1" ? "" : "s");
}

std::string quiet_note(const std::vector<std::string> &quiet, const SiteRun &run) {
  if (quiet.empty()) return "";
  std::string text = "No game falls in ";
  for (size_t i = 0; i < quiet.size(); i++) {
    // Three periods join as "a, b or c", two as "a or b".
    if (i > 0) text += i + 1 == quiet.size() ? " or " : ", ";
    text += quiet[i];
  }
  if (!run.has_span) return text + ": no line of the logs has a time.";
  return text + ": the newest log is from " + strftime_local(run.last_time, "%Y-%m-%d") + ".";
}

Period within(const Period &option, bool has_since, std::time_t since, bool has_until,
              std::time_t until) {
  Period period = option;
  // A bound only ever narrows `option`: the later since and the earlier until win. With since 100
  // in `option`, asking for 200 gives 200 and asking for 50 leaves 100.
  if (has_since && (!period.has_since || since > period.since)) {
    period.has_since = true;
    period.since = since;
  }
  if (has_until && (!period.has_until || until < period.until)) {
    period.has_until = true;
    period.until = until;
  }
  return period;
}

std::string list_key(const std::vector<LogFile> &files) {
  std::string key;
  // The separators keep folder "a" with name "bc" apart from "ab" with "c". Order counts too: the
  // same files listed differently give another key.
  for (const LogFile &file : files) key += file.folder + '\0' + file.name + '\n';
  return key;
}

Board board_of(const GameStats *stats, const Session &session) {
  Board board;
  PlayerRanking ranking = rank_players(stats, ranking_rules(session));
  PlayerAddresses addresses(stats, &session.config);
  for (size_t i = 0; i < ranking.ranked.size(); i++) {
    const PlayerStats *p = ranking.ranked[i];
    // Ranks start at 1 because 0 marks a banned player.
    board[player_key(p, &session.config)] = {i + 1, p, addresses.path(p)};
  }
  for (const PlayerStats *p : ranking.banned) {
    board[player_key(p, &session.config)] = {0, p, addresses.path(p)};
  }
  return board;
}

std::unordered_map<std::string, RankMove> rank_moves(const Board &now, const Board &before) {
  std::unordered_map<std::string, RankMove> out;
  for (const auto &entry : now) {
    // A player banned now gets no entry, so callers must expect missing keys.
    if (entry.second.rank == 0) continue;
    auto then = before.find(entry.first);
    RankMove move;
    if (then == before.end() || then->second.rank == 0) {
      move.is_new = true;
    } else {
      // Cast before subtracting, since unsigned ranks would wrap on a fall: 5 to 2 gives 3, 2 to 5
      // gives -3.
      move.change = static_cast<long>(then->second.rank) - static_cast<long>(entry.second.rank);
    }
    out[entry.first] = move;
  }
  return out;
}

}  // namespace brindle
