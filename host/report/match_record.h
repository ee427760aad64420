// match_record.h: one match, the statistics of a run over one log file from
// a fresh state, kept in the few numbers its scoreboard shows and, for the
// JSON output, each player exactly as the JSON report writes it. The
// rating around the match (skill_before, skill_after) comes from the
// all-time run and is filled in afterwards (host/matches/match_watch.h).
// Plain records: host/matches makes them, the outputs below it (the
// database) and above it (the list, the site) read them.
#ifndef BRINDLE_HOST_REPORT_MATCH_RECORD_H
#define BRINDLE_HOST_REPORT_MATCH_RECORD_H

#include <glib.h>

#include <string>
#include <utility>
#include <vector>

#include "host/observe/extras.h"

namespace brindle {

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

}  // namespace brindle

#endif
