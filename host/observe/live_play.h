// live_play.h: where a log's play is live. A round runs from
// `World triggered "Round_Start"` to `World triggered "Round_Win"` or
// `"Round_Stalemate"`; `World triggered "Game_Over"` ends it too, so the
// warm-up before the first round, the time between rounds and the time
// after the game are not live. A new file starts outside any round.
//
// One object follows one run. The log dialect (log_dialect.h) feeds it
// every line that logscan's parse_line accepted, before any parse
// subscriber hears of the line, and with `[dialect] live_play = true` drops
// the events of play of the lines that are not live. Another observer of
// the run asks it about the line it is being told of:
//
//   const LivePlay &live = session->dialect.live_play();
//   if (!live.counts(line_event)) return;  // with live_play off: every line
//
// It answers for the last line fed; a subscriber's after_parse_line runs
// after the dialect, so the answer is about that subscriber's own line.
#ifndef BRINDLE_HOST_LIVE_PLAY_H
#define BRINDLE_HOST_LIVE_PLAY_H

#include <glib.h>

#include "parsed_event.h"

namespace brindle {

// The calendar time of a line's 25-byte time prefix, read as logscan reads
// it (local time, fields at fixed columns); -1 when the line has no prefix
// or the time cannot be represented.
gint64 line_prefix_time(const char *line);

class LivePlay {
 public:
  // What the last line fed did to the round.
  enum class Change { kNone, kRoundStarted, kRoundEnded, kGameOver };

  // With `enforced` (live_play = true) counts() tells play outside rounds
  // from play within; otherwise every line counts. Also starts afresh.
  void reset(bool enforced);
  // A new file begins: outside any round.
  void begin_file();
  // One line logscan accepted (`line` as logscan read it) and its event.
  void feed(const char *line, const ParsedEvent *event);

  // True while a round is under way (after the last line fed).
  bool in_round() const { return in_round_; }
  // Whether the last line fed counts as play: always with live_play off,
  // otherwise only within a round.
  bool counts() const { return !enforced_ || in_round_; }
  bool enforced() const { return enforced_; }
  Change last_change() const { return change_; }

  // Rounds started and ended (by Round_Win, Round_Stalemate or Game_Over)
  // since reset.
  guint32 rounds_started() const { return rounds_started_; }
  guint32 rounds_ended() const { return rounds_ended_; }
  // Seconds of the ended rounds, from their Round_Start line's time to the
  // time of the line that ended them; a round cut off by the end of its
  // file counts to the last timed line the dialect fed before it.
  gint64 live_seconds() const { return live_seconds_; }

 private:
  void end_round(gint64 at);

  bool enforced_ = false;
  bool in_round_ = false;
  Change change_ = Change::kNone;
  guint32 rounds_started_ = 0, rounds_ended_ = 0;
  gint64 round_started_at_ = -1;
  char last_prefix_[26] = {};  // the last line fed within a round, its time prefix
  gint64 live_seconds_ = 0;
};

}  // namespace brindle

#endif
