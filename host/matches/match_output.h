// match_output.h: the matches as `brindle matches` prints them: a list
// (newest first), one match's scoreboard, and the JSON document.
#ifndef BRINDLE_HOST_MATCHES_MATCH_OUTPUT_H
#define BRINDLE_HOST_MATCHES_MATCH_OUTPUT_H

#include <string>
#include <vector>

#include "host/matches/match.h"

namespace brindle {

// The matches newest first: by first time, later first; matches without a
// time last; otherwise the later-read file first. Indexes into `matches`.
std::vector<size_t> newest_first(const std::vector<Match> &matches);

// The players of `match` with the most kills first (then fewest deaths,
// then the key's bytes).
std::vector<const MatchPlayer *> by_kills(const Match &match);

// A match's duration in seconds: last time less first time, 0 without times.
guint32 match_duration(const Match &match);

// One line per match, newest first, at most `top` (0: all).
std::string render_match_list(const std::vector<Match> &matches, unsigned top);

// The scoreboard of one match; per team when its players' tokens named
// teams.
std::string render_scoreboard(const Match &match);

// {"matches": [...]} in the order given, each player as the JSON report
// writes it plus skill_before and skill_after (null without a change).
std::string render_matches_json(const std::vector<Match> &matches);

// The same document of the one match `match`, as `brindle matches FILE
// --format json` prints it; `first_members` ("NAME": VALUE, with a comma
// after each) go before "matches".
std::string render_match_json(const Match &match, const std::string &first_members = "");

// The pieces of a match's object in those documents, for a writer that
// cuts its player list: the members up to `"players": [`, one player's
// element, and the members from the list's closing bracket on.
void append_match_head(std::string *out, const Match &match);
void append_match_player(std::string *out, const Match &match, const MatchPlayer &player);
void append_match_tail(std::string *out, const Match &match);

}  // namespace brindle

#endif
