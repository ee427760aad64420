// rating.cc: the skill rules of ranker. Every formula is evaluated as one
// IEEE double operation per step in the written order (the library is built
// without contraction), so results match to the last bit.
#include "skill/rating.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "common/decimal_text.h"
#include "common/string_index.h"
#include "host_api.h"

namespace ranker {

PlayerRef trio_ref = {nullptr, nullptr, nullptr, nullptr};

namespace {

constexpr gdouble kSuicideRate = 0.002;
constexpr gdouble kPenaltyRate = 0.02;
constexpr gdouble kScoreGain = 20.0;
constexpr gdouble kScoreRestart = 520.0;
constexpr gdouble kTwoTo32 = 4294967296.0;
// The double nearest to 1/15: damage counts a fifteenth.
constexpr gdouble kDamageShare = 1.0 / 15.0;

// True when the host leaves this player out of the statistics.
bool banned(const PlayerStats *player) {
  return brindle::is_banned(player->name, player->id) != 0;
}

// A value below the floor (or NaN) is reset to the floor instead of decaying
// further; otherwise `rate` of it is taken off.
gdouble decayed(gdouble value, gdouble rate) {
  if (std::isnan(value) || value < kFloor) return kFloor;
  return value - value * rate;
}

// A value below the floor (or NaN) restarts at 520.0; otherwise it gains 20.0.
gdouble scored(gdouble value) {
  if (std::isnan(value) || value < kFloor) return kScoreRestart;
  return value + kScoreGain;
}

// The acting player of a one-player rule, or null when missing or banned.
PlayerStats *find_unbanned_actor(const HostConfig *config, const GameStats *stats,
                                 const PlayerRef *actor) {
  PlayerStats *a = lookup_player(config, stats, actor);
  if (a == nullptr || banned(a)) return nullptr;
  return a;
}

void apply_decay(const HostConfig *config, const GameStats *stats, const PlayerRef *actor,
                 gdouble rate) {
  PlayerStats *a = find_unbanned_actor(config, stats, actor);
  if (a == nullptr) return;
  a->skill = decayed(a->skill, rate);
  a->weighted_skill = decayed(a->weighted_skill, rate);
}

void apply_score(const HostConfig *config, const GameStats *stats, const PlayerRef *actor) {
  PlayerStats *a = find_unbanned_actor(config, stats, actor);
  if (a == nullptr) return;
  a->skill = scored(a->skill);
  a->weighted_skill = scored(a->weighted_skill);
}

// Steps shared by kills and teamkills: looks up killer and victim, stops
// (returns false) when either is missing or banned, floors both values of
// both and computes d1 from the floored skills.
bool prepare_kill(const HostConfig *config, const GameStats *stats, const PlayerRef *actor,
                  const PlayerRef *second, PlayerStats **a_out, PlayerStats **v_out,
                  gdouble *d1) {
  PlayerStats *a = lookup_player(config, stats, actor);
  PlayerStats *v = lookup_player(config, stats, second);
  if (a == nullptr || v == nullptr || banned(a) || banned(v)) return false;
  floor_value(a->skill);
  floor_value(v->skill);
  *d1 = whole_part((v->skill / a->skill) * 10.0);
  floor_value(a->weighted_skill);
  floor_value(v->weighted_skill);
  *a_out = a;
  *v_out = v;
  return true;
}

void apply_kill(const HostConfig *config, const GameStats *stats, const ParsedEvent *event,
                const PlayerRef *actor, const PlayerRef *second) {
  PlayerStats *a = nullptr;
  PlayerStats *v = nullptr;
  gdouble d1 = 0.0;
  if (!prepare_kill(config, stats, actor, second, &a, &v, &d1)) return;
  const gdouble w = brindle::get_weapon_weight(event->tokens[4]->str);
  const gdouble d2 = whole_part(((v->weighted_skill / a->weighted_skill) * 10.0) * w);
  // The teams written on this line decide; an absent team is never equal.
  if (same_text(actor->team, second->team)) {
    a->skill = a->skill - d1;
    a->weighted_skill = a->weighted_skill - d1;
    return;
  }
  a->skill = d1 + a->skill;
  v->skill = v->skill - d1;
  a->weighted_skill = d2 + a->weighted_skill;
  v->weighted_skill = v->weighted_skill - d2;
}

void apply_teamkill(const HostConfig *config, const GameStats *stats, const PlayerRef *actor,
                    const PlayerRef *second) {
  PlayerStats *a = nullptr;
  PlayerStats *v = nullptr;
  gdouble d1 = 0.0;
  if (!prepare_kill(config, stats, actor, second, &a, &v, &d1)) return;
  a->skill = a->skill - d1;
  a->weighted_skill = a->weighted_skill - d1;
}

// Steps shared by the three-player rules: looks up A, V and T (T through
// trio_ref named by token 4, already cut to the bare name by the caller's
// player parsing), stops when any is missing (bans do not matter here) and
// floors the skill of A, V and T in this order.
bool prepare_trio(const HostConfig *config, const GameStats *stats, const ParsedEvent *event,
                  const PlayerRef *actor, const PlayerRef *second, PlayerStats **a_out,
                  PlayerStats **v_out, PlayerStats **t_out) {
  PlayerStats *a = lookup_player(config, stats, actor);
  PlayerStats *v = lookup_player(config, stats, second);
  trio_ref.name = event->tokens[4]->str;
  PlayerStats *t = lookup_player(config, stats, &trio_ref);
  if (a == nullptr || v == nullptr || t == nullptr) return false;
  floor_value(a->skill);
  floor_value(v->skill);
  floor_value(t->skill);
  *a_out = a;
  *v_out = v;
  *t_out = t;
  return true;
}

void apply_trio_a(const HostConfig *config, const GameStats *stats, const ParsedEvent *event,
                  const PlayerRef *actor, const PlayerRef *second) {
  PlayerStats *a = nullptr;
  PlayerStats *v = nullptr;
  PlayerStats *t = nullptr;
  if (!prepare_trio(config, stats, event, actor, second, &a, &v, &t)) return;
  const gdouble e1 = whole_part((t->skill / a->skill) * 5.0);
  floor_value(a->weighted_skill);
  floor_value(v->weighted_skill);
  floor_value(t->weighted_skill);
  const gdouble e2 = whole_part((t->weighted_skill / a->weighted_skill) * 5.0);
  a->skill = e1 + a->skill;
  a->weighted_skill = e2 + a->weighted_skill;
}

void apply_trio_c(const HostConfig *config, const GameStats *stats, const ParsedEvent *event,
                  const PlayerRef *actor, const PlayerRef *second) {
  PlayerStats *a = nullptr;
  PlayerStats *v = nullptr;
  PlayerStats *t = nullptr;
  if (!prepare_trio(config, stats, event, actor, second, &a, &v, &t)) return;
  a->skill = ((t->skill / (v->skill + a->skill)) * 10.0) + a->skill;
}

// Steps shared by damage and the pair rule: looks up A and V, stops when
// either is missing, when their names are the same text (a player and
// itself) or when either is banned, and floors both skills.
bool prepare_credit(const HostConfig *config, const GameStats *stats, const PlayerRef *actor,
                    const PlayerRef *second, PlayerStats **a_out, PlayerStats **v_out) {
  PlayerStats *a = lookup_player(config, stats, actor);
  PlayerStats *v = lookup_player(config, stats, second);
  if (a == nullptr || v == nullptr) return false;
  if (same_text(a->name, v->name)) return false;
  if (banned(a) || banned(v)) return false;
  floor_value(a->skill);
  floor_value(v->skill);
  *a_out = a;
  *v_out = v;
  return true;
}

void apply_damage(const HostConfig *config, const GameStats *stats, const ParsedEvent *event,
                  const PlayerRef *actor, const PlayerRef *second) {
  PlayerStats *a = nullptr;
  PlayerStats *v = nullptr;
  if (!prepare_credit(config, stats, actor, second, &a, &v)) return;
  const gdouble amount = damage_amount(event->tokens[3]);
  a->skill = (((v->skill / a->skill) * amount) * kDamageShare) + a->skill;
}

void apply_pair(const HostConfig *config, const GameStats *stats, const PlayerRef *actor,
                const PlayerRef *second) {
  PlayerStats *a = nullptr;
  PlayerStats *v = nullptr;
  if (!prepare_credit(config, stats, actor, second, &a, &v)) return;
  a->skill = ((v->skill / a->skill) * 0.5) + a->skill;
}

}  // namespace

namespace {

// The players found during the announced run over `stats`, under the
// table's own key strings, which the tree keeps unchanged in its string
// chunk. A record is never removed or filed anew under its key during the
// run, so what the table gave once it gives again.
struct RunPlayers {
  const GameStats *stats = nullptr;
  indexes::StringIndex found;
};
RunPlayers run_players;

}  // namespace

void begin_run(const GameStats *stats) {
  run_players.found.clear();
  run_players.stats = stats;
}

void end_run(const GameStats *stats) {
  if (run_players.stats != stats) return;
  run_players.found.clear();
  run_players.stats = nullptr;
}

PlayerStats *lookup_key(const GameStats *stats, const gchar *key) {
  // g_str_hash cannot take a null key; such a player is simply not there.
  if (key == nullptr) return nullptr;
  if (stats == nullptr || stats != run_players.stats) {
    return static_cast<PlayerStats *>(g_hash_table_lookup(stats->players.table, key));
  }
  if (auto *known = static_cast<PlayerStats *>(run_players.found.find(key))) return known;
  gpointer filed_key = nullptr;
  gpointer player = nullptr;
  if (!g_hash_table_lookup_extended(stats->players.table, key, &filed_key, &player)) {
    return nullptr;
  }
  if (player != nullptr) run_players.found.insert(static_cast<const gchar *>(filed_key), player);
  return static_cast<PlayerStats *>(player);
}

PlayerStats *lookup_player(const HostConfig *config, const GameStats *stats,
                           const PlayerRef *ref) {
  return lookup_key(stats, config->identity_mode == 1 ? ref->id : ref->name);
}

void floor_value(gdouble &value) {
  if (std::isnan(value) || value < kFloor) value = kFloor;
}

gdouble whole_part(gdouble x) {
  // Only values in [0, 2^32) are ever converted to guint32: anything else
  // would be undefined behaviour.
  if (std::isnan(x) || x < 0.0 || std::isinf(x)) return 0.0;
  gdouble truncated = std::trunc(x);
  if (truncated >= kTwoTo32) truncated = std::fmod(truncated, kTwoTo32);  // exact
  return static_cast<gdouble>(static_cast<guint32>(truncated));
}

gdouble damage_amount(const GString *token) {
  const void *nul = std::memchr(token->str, '\0', token->len);
  const gsize length = nul != nullptr
                           ? static_cast<gsize>(static_cast<const gchar *>(nul) - token->str)
                           : token->len;
  // Beyond a short text lie stale bytes of an earlier, longer token.
  if (length <= 4) return 0.0;
  // The text ends in a NUL at `length` (GString keeps str[len] at NUL), so
  // the conversion stops inside the token.
  return decimal_text::to_double(token->str + 4);
}

bool same_text(const gchar *a, const gchar *b) {
  // Teams and names mostly differ in their first byte: that test saves the
  // strcmp call.
  return a != nullptr && b != nullptr && a[0] == b[0] && std::strcmp(a, b) == 0;
}

void init_player(const GameStats *stats, const gchar *key) {
  PlayerStats *player = lookup_key(stats, key);
  if (player == nullptr) {
    log_message("Coundn't look up player");
    return;
  }
  player->skill = kStartValue;
  player->weighted_skill = kStartValue;
}

void apply_event(const HostConfig *config, const GameStats *stats, const ParsedEvent *event,
                 const PlayerRef *actor, const PlayerRef *second) {
  switch (event->code) {
    case EVENT_SUICIDE:
      apply_decay(config, stats, actor, kSuicideRate);
      break;
    case EVENT_KILL:
      apply_kill(config, stats, event, actor, second);
      break;
    case EVENT_TEAMKILL:
      apply_teamkill(config, stats, actor, second);
      break;
    case EVENT_TRIO_A:
      apply_trio_a(config, stats, event, actor, second);
      break;
    case EVENT_DAMAGE:
      apply_damage(config, stats, event, actor, second);
      break;
    case EVENT_TRIO_C:
      apply_trio_c(config, stats, event, actor, second);
      break;
    case EVENT_PENALTY_A:
    case EVENT_PENALTY_B:
    case EVENT_PENALTY_C:
    case EVENT_PENALTY_D:
      apply_decay(config, stats, actor, kPenaltyRate);
      break;
    case EVENT_SCORE_B:
      apply_score(config, stats, actor);
      break;
    case EVENT_PAIR:
      apply_pair(config, stats, actor, second);
      break;
    default:
      break;
  }
}

void log_message(const gchar *format, ...) {
  va_list args;
  va_start(args, format);
  g_logv(nullptr, G_LOG_LEVEL_MESSAGE, format, args);
  va_end(args);
}

}  // namespace ranker
