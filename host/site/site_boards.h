// site_boards.h: the boards of a site's runs and what the pages say about
// them: each player's place, the move between two boards, the periods'
// names and the note for periods no log reaches into.
#ifndef BRINDLE_HOST_SITE_SITE_BOARDS_H
#define BRINDLE_HOST_SITE_SITE_BOARDS_H

#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/listing/file_list.h"
#include "host/listing/selection.h"
#include "host/session/session.h"
#include "host/site/site_renderer.h"
#include "stats.h"

namespace brindle {

// A ranked or banned player's place on a board, by key.
struct Place {
  size_t rank = 0;  // 0: banned
  const PlayerStats *player = nullptr;  // valid while the board's tree is
  std::string page;                     // its page in the board's site
};
using Board = std::unordered_map<std::string, Place>;

// The board of a finished tree, ranked by the session's rules.
Board board_of(const GameStats *stats, const Session &session);

// Each ranked player of `now` against `before`: the places gained, or new
// (absent or banned before).
std::unordered_map<std::string, RankMove> rank_moves(const Board &now, const Board &before);

// "7d" -> "7 days", "1w" -> "1 week", "3m" -> "3 months".
std::string period_words(const std::string &length);

// What the boards say when no log reaches into some periods ("the last 7
// days"): once, with the day of the newest log. Empty when every period
// has a game.
std::string quiet_note(const std::vector<std::string> &quiet, const SiteRun &run);

// The period [since, until) within what --since and --until allow.
Period within(const Period &option, bool has_since, std::time_t since, bool has_until,
              std::time_t until);

// A text that tells two lists of files apart.
std::string list_key(const std::vector<LogFile> &files);

}  // namespace brindle

#endif
