// site_watch.cc: counts, time span and rating points of a watched run.
#include "host/site/site_watch.h"

#include "parsed_event.h"

namespace brindle {

namespace {

constexpr size_t kSlots = 1 << 13;

// FNV-1a: cheap, and good enough to spread player keys over the slots.
size_t slot_hash(const gchar *key) {
  guint32 hash = 2166136261u;
  for (const auto *c = reinterpret_cast<const unsigned char *>(key); *c != 0; c++) {
    hash = (hash ^ *c) * 16777619u;
  }
  return hash & (kSlots - 1);
}

}  // namespace

SiteWatch::SiteWatch(SkillHistory *history)
    : RatingLedger([this](const RatingChange &change) { on_change(change); }),
      history_(history),
      slots_(kSlots) {}

SiteWatch::Slot &SiteWatch::slot_of(const gchar *key) { return slots_[slot_hash(key)]; }

void SiteWatch::after_is_valid_log(const gchar *line, int result) {
  files_.after_is_valid_log(line, result);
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
  watching_ = false;
  // Only the players the rating's rule reads: another slot may hold a
  // player of an earlier line, whose text is gone.
  int rated = players_rated(event->code);
  if (rated == 0) return;
  const gchar *keys[3] = {nullptr, nullptr, nullptr};
  bool by_id = config->identity_mode == 1;
  if (actor != nullptr) keys[0] = by_id ? actor->id : actor->name;
  if (rated >= 2 && second != nullptr) keys[1] = by_id ? second->id : second->name;
  if (rated == 3 && !by_id && event->token_count > 4) keys[2] = event->tokens[4]->str;
  for (const gchar *key : keys) {
    if (key == nullptr) continue;
    Slot &slot = slot_of(key);
    if ((slot.named++ & (slot.stride - 1)) == 0) watching_ = true;
  }
  if (every_change_) watching_ = true;
  if (watching_) RatingLedger::before_event(config, stats, event, actor, second);
}

void SiteWatch::after_event(HostConfig *config, GameStats *stats, ParsedEvent *event,
                            PlayerRef *actor, PlayerRef *second) {
  if (watching_) RatingLedger::after_event(config, stats, event, actor, second);
  watching_ = false;
}

void SiteWatch::on_change(const RatingChange &change) {
  if (every_change_) every_change_(change);
  // An event without a time of its own happened at the last time read.
  if (!change.has_time && !has_latest_) return;
  gint32 time = change.has_time ? change.time : latest_;
  Slot &slot = slot_of(change.key);
  slot.stride = history_->add_numbered(change.player->sequence, slot.named - 1,
                                       {time, change.skill_before, change.weighted_skill_before},
                                       {time, change.skill_after, change.weighted_skill_after});
}

}  // namespace brindle
