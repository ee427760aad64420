// site_watch.cc: counts, time span and rating points of a watched run.
#include "host/site/site_watch.h"

namespace brindle {

SiteWatch::SiteWatch(SkillHistory *history)
    : history_(history), ledger_([this](const RatingChange &change) { on_change(change); }) {}

void SiteWatch::subscribe_to(Observers *observers) {
  // First, so the latest time is known when the ledger reports.
  observers->subscribe(static_cast<ParseSubscriber *>(this));
  ledger_.subscribe_to(observers);
}

void SiteWatch::after_is_valid_log(const gchar *, int result) {
  if (result != 0) accepted_++;
}

void SiteWatch::after_parse_timestamp(const gchar *, const gint32 *out_time, int result) {
  if (result != 1) return;
  gint32 t = *out_time;
  if (!has_span_ || t < first_) first_ = t;
  if (!has_span_ || t > last_) last_ = t;
  has_span_ = true;
  has_latest_ = true;
  latest_ = t;
}

void SiteWatch::on_change(const RatingChange &change) {
  // An event without a time of its own happened at the last time read.
  if (!change.has_time && !has_latest_) return;
  gint32 time = change.has_time ? change.time : latest_;
  gint32 sequence = change.player->sequence;
  if (!history_->has(sequence)) {
    history_->add(sequence, {time, change.skill_before, change.weighted_skill_before});
  }
  history_->add(sequence, {time, change.skill_after, change.weighted_skill_after});
}

}  // namespace brindle
