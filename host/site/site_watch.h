// site_watch.h: what the site needs to see of a run while it happens: the
// log files read, the time span of the lines, and every rating change for
// the skill charts (through the rating ledger).
#ifndef BRINDLE_HOST_SITE_SITE_WATCH_H
#define BRINDLE_HOST_SITE_SITE_WATCH_H

#include "host/observe/observers.h"
#include "host/observe/rating_ledger.h"
#include "host/site/skill_history.h"

namespace brindle {

class SiteWatch : public ParseSubscriber {
 public:
  // Rating changes go into `history`, which must outlive the run.
  explicit SiteWatch(SkillHistory *history);

  // Subscribes the watch and its ledger; call before Observers::install.
  void subscribe_to(Observers *observers);

  void after_is_valid_log(const gchar *line, int result) override;
  void after_parse_timestamp(const gchar *line, const gint32 *out_time, int result) override;

  unsigned files_accepted() const { return accepted_; }
  bool has_span() const { return has_span_; }
  gint32 first_time() const { return first_; }
  gint32 last_time() const { return last_; }

 private:
  void on_change(const RatingChange &change);

  SkillHistory *history_;
  RatingLedger ledger_;
  unsigned accepted_ = 0;
  bool has_span_ = false;
  gint32 first_ = 0, last_ = 0;
  bool has_latest_ = false;
  gint32 latest_ = 0;  // the time of the last line that had one
};

}  // namespace brindle

#endif
