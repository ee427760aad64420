// rating_ledger.cc: rating changes noted around skill_plugin_event.
#include "host/observe/rating_ledger.h"

#include <cstring>
#include <utility>

#include "host_api.h"

namespace brindle {

namespace {

// Which reference slots the engine resolves for an event before it reaches
// the rating; a slot it does not resolve holds a player of an earlier line.
bool names_actor(gint32 code) {
  switch (code) {
    case EVENT_PLAYER_CONNECT: case EVENT_PLAYER_ENTER: case EVENT_PLAYER_DISCONNECT:
    case EVENT_SUICIDE: case EVENT_ROLE_CHANGE: case EVENT_NAME_CHANGE: case EVENT_KILL:
    case EVENT_TEAMKILL: case EVENT_PLAYER_ACTIVITY: case EVENT_TRIO_A: case EVENT_DAMAGE:
    case EVENT_TRIO_B: case EVENT_TRIO_C: case EVENT_PENALTY_A: case EVENT_PENALTY_B:
    case EVENT_PENALTY_C: case EVENT_PENALTY_D: case EVENT_SCORE_A: case EVENT_BALANCE_SET:
    case EVENT_BALANCE_GAIN: case EVENT_BALANCE_SPEND: case EVENT_SCORE_B: case EVENT_PAIR:
      return true;
    default:
      return false;
  }
}

bool names_second(gint32 code) {
  switch (code) {
    case EVENT_NAME_CHANGE: case EVENT_KILL: case EVENT_TEAMKILL: case EVENT_TRIO_A:
    case EVENT_DAMAGE: case EVENT_TRIO_B: case EVENT_TRIO_C: case EVENT_PAIR:
      return true;
    default:
      return false;
  }
}

// The rating finds the third player of these by token 4 alone.
bool names_third(gint32 code) { return code == EVENT_TRIO_A || code == EVENT_TRIO_C; }

PlayerStats *find(const GameStats *stats, const gchar *key) {
  // A null key or an absent table counts as a missing record, so callers test one null result
  // instead of guarding each lookup.
  if (key == nullptr || stats->players.table == nullptr) return nullptr;
  return static_cast<PlayerStats *>(g_hash_table_lookup(stats->players.table, key));
}

// Must pick the same field as key_of does for a record: the id in identity mode 1, the name
// otherwise.
const gchar *ref_key(const HostConfig *config, const PlayerRef *ref) {
  return config->identity_mode == 1 ? ref->id : ref->name;
}

bool banned(const PlayerStats *player) { return is_banned(player->name, player->id) != 0; }

bool same_text(const gchar *a, const gchar *b) {
  // Two absent texts do not match: null against null gives false, so two players without a team
  // are not teammates.
  return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

int players_rated(gint32 code) {
  // A result of n makes looked_up_[0] to looked_up_[n - 1] required in reason_for. EVENT_TRIO_B
  // names two players but gives 0 here, so being named does not mean being rated.
  switch (code) {
    case EVENT_SUICIDE: case EVENT_PENALTY_A: case EVENT_PENALTY_B: case EVENT_PENALTY_C:
    case EVENT_PENALTY_D: case EVENT_SCORE_B:
      return 1;
    case EVENT_KILL: case EVENT_TEAMKILL: case EVENT_DAMAGE: case EVENT_PAIR:
      return 2;
    case EVENT_TRIO_A: case EVENT_TRIO_C:
      return 3;
    default:
      return 0;
  }
}

const char *rating_role_name(RatingRole role) {
  switch (role) {
    case RatingRole::kActor: return "actor";
    case RatingRole::kSecond: return "second";
    case RatingRole::kThird: return "third";
  }
  return "actor";
}

const char *unchanged_reason_name(UnchangedReason reason) {
  switch (reason) {
    case UnchangedReason::kNoRule: return "no_rule";
    case UnchangedReason::kPlayerMissing: return "player_missing";
    case UnchangedReason::kSamePlayer: return "same_player";
    case UnchangedReason::kBanned: return "banned";
    case UnchangedReason::kNotMoved: return "not_moved";
    case UnchangedReason::kNothingMoved: return "nothing_moved";
  }
  return "no_rule";
}

RatingLedger::RatingLedger(ChangeListener on_change, StartListener on_start)
    : on_change_(std::move(on_change)), on_start_(std::move(on_start)) {}

// Each cast selects one base, since the ledger is both kinds of subscriber and a bare `this` would
// fit either.
void RatingLedger::subscribe_to(Observers *observers) {
  observers->subscribe(static_cast<ParseSubscriber *>(this));
  observers->subscribe(static_cast<SkillSubscriber *>(this));
}

const gchar *RatingLedger::key_of(const HostConfig *config, const PlayerStats *player) {
  return config->identity_mode == 1 ? player->id : player->name;
}

// Forgets the previous line's time. A timestamp conversion that follows sets it again, so an event
// that converts none is reported without a time.
void RatingLedger::after_parse_line(const gchar *, ParsedEvent *, int) { has_time_ = false; }

void RatingLedger::after_parse_timestamp(const gchar *, const gint32 *out_time, int result) {
  // time_ is copied even when the conversion failed, so it means something only while has_time_ is
  // true.
  has_time_ = result == 1;
  time_ = *out_time;
}

void RatingLedger::after_init(HostConfig *config, GameStats *stats, const gchar *key) {
  if (!on_start_) return;
  PlayerStats *player = find(stats, key);
  if (player == nullptr) return;
  RatingStart start;
  start.player = player;
  start.key = key_of(config, player);
  start.skill = player->skill;
  start.weighted_skill = player->weighted_skill;
  on_start_(start);
}

void RatingLedger::before_event(HostConfig *config, GameStats *stats, ParsedEvent *event,
                                PlayerRef *actor, PlayerRef *second) {
  // Reset before the early return, so that after_event finds an empty list when this event is
  // skipped.
  named_count_ = 0;
  // About half the events of a busy server have no rating rule (activity,
  // roles, connects); they change nothing, so only a listener that counts
  // them needs their players looked up.
  if (players_rated(event->code) == 0 && !on_unchanged_) return;
  auto note = [&](PlayerStats *player, RatingRole role) {
    // Stored even when the record is missing or already named, because reason_for judges the
    // rule's lookups by role, while named_ holds each distinct record once. If actor and second
    // are one record, both slots point to it but named_ gets a single entry, as actor.
    looked_up_[static_cast<int>(role)] = player;
    if (player == nullptr) return;
    for (int i = 0; i < named_count_; i++) {
      if (named_[i].player == player) return;  // named twice: the first role
    }
    // Copies the values as they stand before the rating runs; after_event compares them with the
    // live record. Three entries are enough, one for each role.
    named_[named_count_++] = Named{player, role, player->skill, player->weighted_skill};
  };
  // Roles this event does not fill must read as missing, not as players of an earlier event.
  for (const PlayerStats *&slot : looked_up_) slot = nullptr;
  gint32 code = event->code;
  if (names_actor(code) && actor != nullptr) note(find(stats, ref_key(config, actor)), RatingRole::kActor);
  if (names_second(code) && second != nullptr) {
    note(find(stats, ref_key(config, second)), RatingRole::kSecond);
  }
  // Token 4 holds a name, which finds nothing in a table keyed by id, so in identity mode 1 the
  // third slot stays null. The count test guards the read of tokens[4].
  if (names_third(code) && config->identity_mode != 1 && event->token_count > 4) {
    note(find(stats, event->tokens[4]->str), RatingRole::kThird);
  }
}

void RatingLedger::after_event(HostConfig *config, GameStats *stats, ParsedEvent *event,
                               PlayerRef *actor, PlayerRef *second) {
  for (int i = 0; i < named_count_; i++) {
    const Named &n = named_[i];
    // Both values must be untouched; a change in just one of them is reported as a RatingChange.
    if (same_bits(n.skill, n.player->skill) &&
        same_bits(n.weighted_skill, n.player->weighted_skill)) {
      if (on_unchanged_) {
        RatingUnchanged unchanged;
        unchanged.player = n.player;
        unchanged.key = key_of(config, n.player);
        unchanged.role = n.role;
        unchanged.code = event->code;
        unchanged.reason = reason_for(event, actor, second, n);
        on_unchanged_(unchanged);
      }
      continue;
    }
    RatingChange change;
    change.player = n.player;
    change.key = key_of(config, n.player);
    change.role = n.role;
    // Lists the remaining records in role order. With actor, second and third named and i = 1,
    // others becomes actor, third and other_count 2, the most the two-element arrays can hold.
    for (int j = 0; j < named_count_; j++) {
      if (j == i) continue;
      change.others[change.other_count] = named_[j].player;
      change.other_keys[change.other_count] = key_of(config, named_[j].player);
      change.other_count++;
    }
    change.file_path = stats->file_path;
    change.line = stats->line_number;
    change.has_time = has_time_;
    change.time = time_;
    change.code = event->code;
    // Token 4 is read as a weapon for these two codes alone; in the three-player events it is a
    // player's name.
    if ((event->code == EVENT_KILL || event->code == EVENT_TEAMKILL) && event->token_count > 4) {
      change.weapon = event->tokens[4]->str;
      // A teamkill reports its weapon but leaves has_weight false, so a listener must not read its
      // weight of 0.0 as a real one.
      if (event->code == EVENT_KILL) {
        change.has_weight = true;
        change.weight = get_weapon_weight(change.weapon);
      }
    }
    change.skill_before = n.skill;
    change.skill_after = n.player->skill;
    change.weighted_skill_before = n.weighted_skill;
    change.weighted_skill_after = n.player->weighted_skill;
    on_change_(change);
  }
  // Drops the noted pointers, so a second call without a new before_event reports nothing.
  named_count_ = 0;
}

// The rating's own tests, in its order: a record missing, one name on
// both sides, a banned player; then whether the rule moves this role.
UnchangedReason RatingLedger::reason_for(const ParsedEvent *event, const PlayerRef *actor,
                                         const PlayerRef *second, const Named &named) const {
  gint32 code = event->code;
  int needed = players_rated(code);
  if (needed == 0) return UnchangedReason::kNoRule;
  for (int i = 0; i < needed; i++) {
    // One missing record stops the rule for everybody: on a kill whose victim has no record, the
    // killer is reported as kPlayerMissing too.
    if (looked_up_[i] == nullptr) return UnchangedReason::kPlayerMissing;
  }
  const PlayerStats *a = looked_up_[0];
  const PlayerStats *v = looked_up_[1];
  // Names are compared even in identity mode 1, where two records with different ids can share one
  // name. Both codes need two players, so v is not null here.
  if ((code == EVENT_DAMAGE || code == EVENT_PAIR) && same_text(a->name, v->name)) {
    return UnchangedReason::kSamePlayer;
  }
  // With one player needed, v may be null, so needed == 2 has to be tested before banned(v).
  // Three-player events skip the ban test.
  if (needed < 3 && (banned(a) || (needed == 2 && banned(v)))) return UnchangedReason::kBanned;
  if (named.role != RatingRole::kActor) {
    // An enemy kill moves the victim too; an absent team is never equal.
    bool friendly = code == EVENT_KILL && same_text(actor->team, second->team);
    // Of the roles other than actor, just the victim of a kill between different teams gets past
    // this line. A teamkill's second player, for example, is kNotMoved.
    if (code != EVENT_KILL || friendly) return UnchangedReason::kNotMoved;
  }
  return UnchangedReason::kNothingMoved;
}

}  // namespace brindle
