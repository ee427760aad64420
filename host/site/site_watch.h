// site_watch.h: what the site needs to see of a run while it happens: the
// log files read, the time span of the lines, and every rating change for
// the skill charts (through the rating ledger).
#ifndef BRINDLE_HOST_SITE_SITE_WATCH_H
#define BRINDLE_HOST_SITE_SITE_WATCH_H

#include "host/observe/accepted_files.h"
#include "host/observe/rating_ledger.h"
#include "host/site/skill_history.h"

#include <vector>

namespace brindle {

// A rating ledger that also counts: one subscriber to each observer, so a
// watched line costs no dispatch beyond the ledger's own.
//
// The ledger looks every player an event names up by key, before and after
// the rating; on a long run that costs more than the whole site is allowed.
// A chart keeps only every stride-th change of a player, so the watch
// counts the rating events that name each key, in a small table indexed by
// a hash of the key, and lets the ledger see an event only when a named
// key's count falls on its stride. A player seen rarely keeps every change;
// two keys that share a slot share one count, which only spaces their
// points a little less evenly.
class SiteWatch : public RatingLedger {
 public:
  // Rating changes go into `history`, which must outlive the run.
  explicit SiteWatch(SkillHistory *history);

  // Also reports every rating change of the run to `listener` (for the
  // matches' rating around them): the ledger then sees every event.
  void report_every_change(ChangeListener listener) { every_change_ = std::move(listener); }

  unsigned parse_calls() const override {
    return RatingLedger::parse_calls() | kIsValidLogCalls;
  }
  void after_is_valid_log(const gchar *line, int result) override;
  void after_parse_timestamp(const gchar *line, const gint32 *out_time, int result) override;
  void before_event(HostConfig *config, GameStats *stats, ParsedEvent *event, PlayerRef *actor,
                    PlayerRef *second) override;
  void after_event(HostConfig *config, GameStats *stats, ParsedEvent *event, PlayerRef *actor,
                   PlayerRef *second) override;

  // The files the run read and skipped, counted as the reports count them.
  const AcceptedFiles &files() const { return files_; }
  bool has_span() const { return has_span_; }
  gint32 first_time() const { return first_; }
  gint32 last_time() const { return last_; }

 private:
  struct Slot {
    guint64 named = 0;   // rating events that named a key of this slot
    guint64 stride = 1;  // the stride of the player last noted here
  };
  Slot &slot_of(const gchar *key);
  void on_change(const RatingChange &change);

  SkillHistory *history_;
  std::vector<Slot> slots_;
  AcceptedFiles files_;  // fed by this watch: no subscriber of its own
  bool has_span_ = false;
  gint32 first_ = 0, last_ = 0;
  bool has_latest_ = false;
  gint32 latest_ = 0;  // the time of the last line that had one
  bool watching_ = false;  // the ledger sees the current event
  ChangeListener every_change_;
};

}  // namespace brindle

#endif
