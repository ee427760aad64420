// site_watch.cc: counts, time span and rating points of a watched run.
#include "host/site/site_watch.h"

#include "parsed_event.h"

namespace brindle {

namespace {

// The codes whose rule moves a rating; the rating leaves every other code
// alone. About half the events of a busy server are others (activity,
// chat, roles, connects), and skipping them saves the ledger its look-ups.
// The samples' test checks that every chart still ends at the final values.
bool moves_rating(gint32 code) {
  switch (code) {
    case EVENT_SUICIDE: case EVENT_KILL: case EVENT_TEAMKILL: case EVENT_TRIO_A:
    case EVENT_DAMAGE: case EVENT_TRIO_C: case EVENT_PENALTY_A: case EVENT_PENALTY_B:
    case EVENT_PENALTY_C: case EVENT_PENALTY_D: case EVENT_SCORE_B: case EVENT_PAIR:
      return true;
    default:
      return false;
  }
}

}  // namespace

SiteWatch::SiteWatch(SkillHistory *history)
    : RatingLedger([this](const RatingChange &change) { on_change(change); }),
      history_(history) {}

void SiteWatch::after_is_valid_log(const gchar *, int result) {
  if (result != 0) accepted_++;
}

void SiteWatch::after_parse_timestamp(const gchar *line, const gint32 *out_time, int result) {
  RatingLedger::after_parse_timestamp(line, out_time, result);
  if (result != 1) return;
  gint32 t = *out_time;
  if (!has_span_ || t < first_) first_ = t;
  if (!has_span_ || t > last_) last_ = t;
  has_span_ = true;
  has_latest_ = true;
  latest_ = t;
}

void SiteWatch::before_event(HostConfig *config, GameStats *stats, ParsedEvent *event,
                             PlayerRef *actor, PlayerRef *second) {
  watching_ = moves_rating(event->code);
  if (watching_) RatingLedger::before_event(config, stats, event, actor, second);
}

void SiteWatch::after_event(HostConfig *config, GameStats *stats, ParsedEvent *event,
                            PlayerRef *actor, PlayerRef *second) {
  if (watching_) RatingLedger::after_event(config, stats, event, actor, second);
  watching_ = false;
}

void SiteWatch::on_change(const RatingChange &change) {
  // An event without a time of its own happened at the last time read.
  if (!change.has_time && !has_latest_) return;
  gint32 time = change.has_time ? change.time : latest_;
  history_->add(change.player->sequence,
                {time, change.skill_before, change.weighted_skill_before},
                {time, change.skill_after, change.weighted_skill_after});
}

}  // namespace brindle
