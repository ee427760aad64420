// rating_ledger.h: every change of a player's rating during a run, with its
// cause. Subscribed to both observers (observers.h): around each call of
// skill_plugin_event it notes the two skill values of every record the
// event names (the actor, the second player, the third player of the
// three-player events found by the name in token 4 as the rating finds it)
// and, after the call, reports each record whose values changed in any bit.
// The parse observer supplies the time the event converted, if any. On
// request it also reports each named record that a call left as it was,
// with the reason the rule stopped or moved nothing.
#ifndef BRINDLE_HOST_RATING_LEDGER_H
#define BRINDLE_HOST_RATING_LEDGER_H

#include <functional>
#include <utility>

#include "host/observe/observers.h"

namespace brindle {

enum class RatingRole { kActor, kSecond, kThird };

// "actor", "second", "third".
const char *rating_role_name(RatingRole role);

// How many players the rating's rule for `code` reads: 1 the actor, 2 also
// the second player, 3 also the third (found by token 4); 0 when the code
// has no rule, so that skill_plugin_event changes nothing for it.
int players_rated(gint32 code);

// One change. Pointers are valid during the callback only (they point into
// the tree being built and the event record).
struct RatingChange {
  const PlayerStats *player = nullptr;
  const gchar *key = nullptr;  // the key the player is filed under
  RatingRole role = RatingRole::kActor;
  // The other records the event named, in the order actor, second, third.
  const PlayerStats *others[2] = {nullptr, nullptr};
  const gchar *other_keys[2] = {nullptr, nullptr};
  int other_count = 0;
  const gchar *file_path = nullptr;  // the file being read
  guint32 line = 0;                  // the engine's line_number
  bool has_time = false;             // false: the event converted no time
  gint32 time = 0;
  gint32 code = 0;
  const gchar *weapon = nullptr;  // kills and teamkills: the weapon's name
  bool has_weight = false;        // kills: the weapon's weight
  double weight = 0.0;
  double skill_before = 0.0, skill_after = 0.0;
  double weighted_skill_before = 0.0, weighted_skill_after = 0.0;
};

// Why a call of skill_plugin_event left a record it named unchanged.
enum class UnchangedReason {
  kNoRule,         // the event's code has no rating rule
  kPlayerMissing,  // a player the rule needs has no record (always the third in identity mode 1)
  kSamePlayer,     // damage or the pair event between two records of one name
  kBanned,         // a player the rule tests is banned
  kNotMoved,       // the rule moves the first player only (or the killer, on a friendly kill)
  kNothingMoved,   // the rule ran, but the amount left the values as they were
};
constexpr int kUnchangedReasons = 6;

// "no_rule", "player_missing", "same_player", "banned", "not_moved",
// "nothing_moved".
const char *unchanged_reason_name(UnchangedReason reason);

// A named record that a call left unchanged; pointers as in RatingChange.
struct RatingUnchanged {
  const PlayerStats *player = nullptr;
  const gchar *key = nullptr;
  RatingRole role = RatingRole::kActor;
  gint32 code = 0;
  UnchangedReason reason = UnchangedReason::kNoRule;
};

// The values skill_plugin_init gave a new player.
struct RatingStart {
  const PlayerStats *player = nullptr;
  const gchar *key = nullptr;
  double skill = 0.0, weighted_skill = 0.0;
};

class RatingLedger : public ParseSubscriber, public SkillSubscriber {
 public:
  using ChangeListener = std::function<void(const RatingChange &)>;
  using StartListener = std::function<void(const RatingStart &)>;
  using UnchangedListener = std::function<void(const RatingUnchanged &)>;

  // `on_start` may be empty. Subscribe the ledger with subscribe_to().
  RatingLedger(ChangeListener on_change, StartListener on_start = StartListener());

  // Also reports the records a call left unchanged (finding the reason costs
  // the banned tests the rule made once more); empty: not reported.
  void on_unchanged(UnchangedListener listener) { on_unchanged_ = std::move(listener); }

  // Subscribes to both observers of `observers`.
  void subscribe_to(Observers *observers);

  // The key a record is filed under in this run's mode.
  static const gchar *key_of(const HostConfig *config, const PlayerStats *player);

  unsigned parse_calls() const override { return kParseLineCalls | kParseTimestampCalls; }
  void after_parse_line(const gchar *line, ParsedEvent *event, int result) override;
  void after_parse_timestamp(const gchar *line, const gint32 *out_time, int result) override;
  void after_init(HostConfig *config, GameStats *stats, const gchar *key) override;
  void before_event(HostConfig *config, GameStats *stats, ParsedEvent *event, PlayerRef *actor,
                    PlayerRef *second) override;
  void after_event(HostConfig *config, GameStats *stats, ParsedEvent *event, PlayerRef *actor,
                   PlayerRef *second) override;

 private:
  struct Named {
    PlayerStats *player = nullptr;
    RatingRole role = RatingRole::kActor;
    double skill = 0.0, weighted_skill = 0.0;
  };

  UnchangedReason reason_for(const ParsedEvent *event, const PlayerRef *actor,
                             const PlayerRef *second, const Named &named) const;

  ChangeListener on_change_;
  StartListener on_start_;
  UnchangedListener on_unchanged_;
  bool has_time_ = false;
  gint32 time_ = 0;
  Named named_[3];
  int named_count_ = 0;
  // The records the rule looks up for this event, null when missing: the
  // actor, the second player, the third player.
  const PlayerStats *looked_up_[3] = {nullptr, nullptr, nullptr};
};

}  // namespace brindle

#endif
