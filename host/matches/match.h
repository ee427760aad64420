// match.h: one match, the statistics of a run over one log file from a
// fresh state, kept in the few numbers its scoreboard shows and, for the
// JSON output, each player exactly as the JSON report writes it. The
// rating around the match (skill_before, skill_after) comes from the
// all-time run and is filled in afterwards (match_skills.h).
#ifndef BRINDLE_HOST_MATCHES_MATCH_H
#define BRINDLE_HOST_MATCHES_MATCH_H

#include <glib.h>

#include <map>
#include <string>
#include <vector>

#include "host/matches/text_keyed.h"
#include "host/observe/extras.h"
#include "host_config.h"
#include "stats.h"

namespace brindle {

class ExtraFigures;  // host/observe/extra_figures.h

struct MatchRole {
  std::string role;  // log text
  gint32 times_taken = 0;
};

struct MatchPlayer {
  std::string key;   // the key the player is filed under (exact bytes)
  std::string name;  // the name the reports show (display_name, else name)
  std::string id;    // display_id, else id
  std::string team;  // the team its last token named; empty: none
  gint32 sequence = 0;
  guint32 kills = 0, deaths = 0, teamkills = 0;
  gint32 suicides = 0;
  bool has_score = false;  // false: the player has no detail record
  gint32 score = 0;
  guint32 time_played = 0;
  double skill = 0.0;  // the match run's own rating, from its start value
  std::vector<MatchRole> roles;  // most taken first
  std::string json;  // the player's object as the JSON report writes it
  // From the all-time run: the skill before the player's first rating
  // change in this file and after its last; has_skill false: none there.
  bool has_skill = false;
  double skill_before = 0.0, skill_after = 0.0;
  // With log_dialect = source: the scoreboard's extra figures, and the
  // kills of each opponent (by key) in this match, in the tree's order.
  Extras extras;
  std::vector<std::pair<std::string, guint32>> victims;
};

struct Match {
  std::string file;       // the match key (match_files.h)
  bool accepted = false;  // false: the run did not read the file: no match
  bool has_times = false; // false: no line converted a time
  gint32 first_time = 0, last_time = 0;  // first and last converted time
  std::vector<std::string> maps;  // in the order first started
  std::vector<MatchPlayer> players;  // in the tree's list order
  // With log_dialect = source (has_extras): the players' extra figures and
  // the teams named by score and round lines, in the order first named.
  bool has_extras = false;
  std::vector<TeamResult> teams;
  // Not kept with the result: the folder the file lies in, as the run was
  // given it, and the name of its server in a run over several folders
  // (empty otherwise).
  std::string folder, server;
  guint64 kills() const;
  // The index in `teams` of the winner, or -1 (a draw, or no scores).
  int winner() const { return winning_team(teams); }
};

// The result as a scoreboard shows it, the winner first: "Blue 5 : 3 Red";
// a draw in the order the teams were first named; "" without scores.
std::string match_result(const Match &match);

// A match's title: its maps (or the file's name without one), then the
// result after a dash: "cp_badlands — Blue 5 : 3 Red".
std::string match_title(const Match &match);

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
// of them, and they are most of a match's size).
// With `extras` (log_dialect = source) the match has its extra figures.
Match match_of_tree(const std::string &file, const GameStats *stats, const HostConfig *config,
                    const MatchSight &sight, bool with_json = true,
                    const ExtraFigures *extras = nullptr);

// The match as bytes, and back. read_match returns false on bytes that are
// not a whole match of this format.
std::string write_match(const Match &match);
bool read_match(const std::string &bytes, Match *match);

}  // namespace brindle

#endif
