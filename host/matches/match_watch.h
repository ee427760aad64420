// match_watch.h: the two sides of a match that its tree does not hold.
// MatchWatch watches the single-file run (the lines' time span and each
// player's team); MatchSkills watches the all-time run's rating ledger for
// each player's rating around every file.
#ifndef BRINDLE_HOST_MATCHES_MATCH_WATCH_H
#define BRINDLE_HOST_MATCHES_MATCH_WATCH_H

#include <string>
#include <unordered_map>

#include "host/matches/match.h"
#include "host/matches/text_keyed.h"
#include "host/observe/observers.h"
#include "host/observe/rating_ledger.h"

namespace brindle {

// Subscribed to a single-file run's parse observer; it only reads.
class MatchWatch : public ParseSubscriber {
 public:
  explicit MatchWatch(gint32 identity_mode) : by_id_(identity_mode == 1) {}
  unsigned parse_calls() const override { return kParseTimestampCalls | kParsePlayerCalls; }
  void after_parse_timestamp(const gchar *line, const gint32 *out_time, int result) override;
  int after_parse_player(GString *token, PlayerRef *ref, int result) override;
  const MatchSight &sight() const { return sight_; }

 private:
  bool by_id_;
  MatchSight sight_;
};

// The listener of the all-time run's ledger: for every file and player key,
// the skill before the first change and after the last.
class MatchSkills {
 public:
  void on_change(const RatingChange &change);
  // Sets skill_before, skill_after and has_skill of the players of `match`,
  // the file the engine read as `path` (engine_path).
  void fill(const std::string &path, Match *match) const;

 private:
  struct Range {
    double before = 0.0, after = 0.0;
  };
  // A change per rated player and event passes here: the keys are looked
  // up without a copy.
  using Keys = TextKeyed<Range>;
  std::unordered_map<std::string, Keys> files_;
  std::string current_path_;
  Keys *current_ = nullptr;
};

}  // namespace brindle

#endif
