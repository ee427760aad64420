// match.h: one match (host/report/match_record.h) made from the tree of a
// run over its log file alone, and kept as bytes between runs.
#ifndef BRINDLE_HOST_MATCHES_MATCH_H
#define BRINDLE_HOST_MATCHES_MATCH_H

#include <glib.h>

#include <map>
#include <string>
#include <vector>

#include "host/matches/text_keyed.h"
#include "host/report/match_record.h"
#include "host_config.h"
#include "stats.h"

namespace brindle {

class ExtraFigures;  // host/observe/extra_figures.h

// What a run over the file saw beyond the tree, from the parse observer.
class MatchSight {
 public:
  void saw_time(gint32 time);
  void saw_player(const gchar *key, const gchar *team);
  bool has_times() const { return has_times_; }
  gint32 first_time() const { return first_; }
  gint32 last_time() const { return last_; }
  // The team last named for `key`, or "".
  std::string team_of(const gchar *key) const;

 private:
  bool has_times_ = false;
  gint32 first_ = 0, last_ = 0;
  TextKeyed<std::string> teams_;  // every token of the file passes here
};

// The match of a single-file run's tree `stats` (null: the folder could
// not be listed, so not accepted). `config` is the run's. Without
// `with_json` the players' JSON texts are left empty (the site shows none
// of them, and they are most of a match's size). With `extras`
// (log_dialect = source) the match has its extra figures.
Match match_of_tree(const std::string &file, const GameStats *stats, const HostConfig *config,
                    const MatchSight &sight, bool with_json = true,
                    const ExtraFigures *extras = nullptr);

// The result as a scoreboard shows it, the winner first: "Blue 5 : 3 Red";
// a draw in the order the teams were first named; "" without scores.
std::string match_result(const Match &match);

// A match's title: its maps (or the file's name without one), then the
// result after a dash: "cp_badlands — Blue 5 : 3 Red".
std::string match_title(const Match &match);

// The match as bytes, and back. read_match returns false on bytes that are
// not a whole match of this format.
std::string write_match(const Match &match);
bool read_match(const std::string &bytes, Match *match);

}  // namespace brindle

#endif
