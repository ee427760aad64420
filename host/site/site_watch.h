// site_watch.h: what the site needs to see of a run while it happens: the
// log files read, the time span of the lines, and every rating change for
// the skill charts (through the rating ledger).
#ifndef BRINDLE_HOST_SITE_SITE_WATCH_H
#define BRINDLE_HOST_SITE_SITE_WATCH_H

#include "host/observe/rating_ledger.h"
#include "host/site/skill_history.h"

namespace brindle {

// A rating ledger that also counts: one subscriber to each observer, so a
// watched line costs no dispatch beyond the ledger's own.
class SiteWatch : public RatingLedger {
 public:
  // Rating changes go into `history`, which must outlive the run.
  explicit SiteWatch(SkillHistory *history);

  void after_is_valid_log(const gchar *line, int result) override;
  void after_parse_timestamp(const gchar *line, const gint32 *out_time, int result) override;
  void before_event(HostConfig *config, GameStats *stats, ParsedEvent *event, PlayerRef *actor,
                    PlayerRef *second) override;
  void after_event(HostConfig *config, GameStats *stats, ParsedEvent *event, PlayerRef *actor,
                   PlayerRef *second) override;

  unsigned files_accepted() const { return accepted_; }
  bool has_span() const { return has_span_; }
  gint32 first_time() const { return first_; }
  gint32 last_time() const { return last_; }

 private:
  void on_change(const RatingChange &change);

  SkillHistory *history_;
  unsigned accepted_ = 0;
  bool has_span_ = false;
  gint32 first_ = 0, last_ = 0;
  bool has_latest_ = false;
  gint32 latest_ = 0;  // the time of the last line that had one
  bool watching_ = false;  // the current event may move a rating
};

}  // namespace brindle

#endif
