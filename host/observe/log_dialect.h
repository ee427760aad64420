// log_dialect.h: the standard server log format that many game servers of
// one engine family write, read through logscan. Its kill, connect, role
// and name lines are logscan's own once the position groups
// ("P" [x y z] killed ...) are taken out; its damage, kill assist and
// objective lines are classified by logscan as events the engine ignores,
// or with too few tokens, and are classified again here by a table of
// rules. Also logs that start mid-match: a first line that is not a start
// line, and a UTF-8 byte-order mark before a line. Both change results and
// are off by default; a run sees them through the parse observer module
// (and the skill observer module, for the weight of damage in the rating).
#ifndef BRINDLE_HOST_LOG_DIALECT_H
#define BRINDLE_HOST_LOG_DIALECT_H

#include <glib.h>

#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/observe/live_play.h"
#include "host_config.h"
#include "parsed_event.h"
#include "stats.h"

namespace brindle {

// The rules, in the order they are tried; kNone when none applied.
enum class DialectRule {
  kNone,
  kDamageTriggered,  // "P" triggered "damage" against "V" ... (damage "N")
  kDamageAttacked,   // "P" attacked "V" with "W" (damage "N") ...
  kAssistTriggered,  // "P" triggered "kill assist" against "V"
  kAssistKilling,    // "P" assisted killing "V"
  kFlagCaptured,     // "P" triggered "flagevent" (event "captured") ...
  kFlagDefended,     // "P" triggered "flagevent" (event "defended") ...
  kPointCaptured,    // Team "T" triggered "pointcaptured" ... (player1 "X") ...
  kTriggerScoreB,    // "P" triggered "A", A one of [dialect] score_b
  kTriggerScoreA,    // ... score_a
  kTriggerPenalty,   // ... penalty
  kDamageUntargeted,  // "P" triggered "damage" (damage "N"): no victim named
  kFeignDeath,        // ... killed ... (customkill "feign_death"): no event
  kItemDropped,       // "P" dropped "W": no disconnect
  kSameTeamKill,      // "P<u><id><T>" killed "V<u><id><T>" ...: a teamkill
  kBombDeath,         // "P" was killed by the bomb.: a death without a killer
  kMapLine,           // Loading map, Current map, Match_Start on: the map starts
  kMapUnchanged,      // a map line of the map already current: no event
  kSpawnedAs,         // "P" spawned as "R", R not the role held: a role change
  kOutsidePlay,       // live_play: an event of play outside a round
};
constexpr size_t kDialectRules = 20;  // kNone included

// The rule's name in reports ("damage_triggered" ...); "none" for kNone.
const char *dialect_rule_name(DialectRule rule);

// The names of the triggered actions that count as scores and penalties.
struct DialectActions {
  std::vector<std::string> score_a, score_b, penalty;
};

// The line without a UTF-8 byte-order mark (EF BB BF) that begins it.
inline const char *without_byte_order_mark(const char *line) {
  // Byte by byte: the next is not read when one differs.
  return line[0] == '\xEF' && line[1] == '\xBB' && line[2] == '\xBF' ? line + 3 : line;
}

// Takes the position groups out of `line` (a NUL-terminated text of any
// length): wherever, after the 25-byte time prefix, a double quote, a
// space, '[', three signed decimal integers separated by single spaces,
// ']' and a space stand, only the double quote and the space are kept;
// left to right, as often as it matches. Returns false and leaves *out
// alone when nothing matched. Reads no byte past the line's NUL.
bool strip_position_groups(const char *line, std::string *out);

// The same, `bracket` being the line's first '['.
bool strip_position_groups_from(const char *line, const char *bracket, std::string *out);

// True when strip_position_groups would change `line`.
bool has_position_group(const char *line);

// The line logscan's is_valid_log is handed for a file's first line
// `line`: with `partial_logs`, the line without a byte-order mark, and when
// that holds a whole time prefix whose last byte is no digit, a start line
// of the same time ("Log file started" after the prefix, written into
// *buffer), so that logscan's own time and age tests decide; otherwise
// `line` itself.
const char *first_line_as_read(const char *line, bool partial_logs, std::string *buffer);

// True when `line` looks like the standard server log format: a player's
// or a team's quoted token followed by " triggered " or " attacked ", or a
// position group. For brindle check's hint when the dialect is off.
bool looks_standard_format(const char *line);

// Classifies again a line that logscan's parse_line accepted (`line` is the
// line as logscan read it, `event` what it made of it) when its code is one
// the engine ignores or its token count is below its code's least count:
// the event gets the rule's code and the tokens the engine reads at the
// rule's positions (for damage, token 3 is "for " and the amount, as in
// the game's own damage lines). Returns the rule applied, kNone when the
// event is left as it is.
DialectRule reclassify(const char *line, ParsedEvent *event, const DialectActions &actions);

// The shortest text that reads back as exactly `value`, in the C locale.
std::string shortest_number_text(double value);

struct DialectOptions {
  bool source = false;        // log_dialect = source
  bool partial_logs = false;  // accept_partial_logs
  bool live_play = false;     // [dialect] live_play
  double damage_rating_scale = 0.0;
  DialectActions actions;
};

// The least token count the engine acts on for each code below 256, or
// kIgnoredCode for a code it drops whatever the tokens; codes logscan never
// gives hold 0 and are left alone.
constexpr guint8 kIgnoredCode = 0xFF;
extern const std::array<guint8, 256> kLeastTokens;

// Whether `event`, as logscan's parse_line left it, is one the rules may
// classify again: a code the engine ignores, or too few tokens for its code.
inline bool may_reclassify(const ParsedEvent *event) {
  gint32 code = event->code;
  guint8 entry = code >= 0 && code < 256 ? kLeastTokens[static_cast<size_t>(code)] : 0;
  return entry == kIgnoredCode || event->token_count < entry;
}

// Codes of events logscan gives the engine as they stand that the dialect
// looks at all the same: map starts, disconnects, role changes, kills and
// round markers, some of which the game means otherwise.
inline bool watched_code(gint32 code) {
  return code == EVENT_MAP_START || code == EVENT_PLAYER_DISCONNECT ||
         code == EVENT_ROLE_CHANGE || code == EVENT_KILL || code == EVENT_ROUND_MARKER;
}

// The options on a run. The observer modules call it themselves, before
// any subscriber hears of a call (observers.h, set_dialect): before logscan
// reads a line it hands it the line without a byte-order mark and position
// groups, and with accept_partial_logs a first line that is no start line
// as a start line of the same time (so that logscan's own time and age
// tests decide); after parse_line it classifies again; before the rating
// sees a damage line of the dialect it scales its amount by
// damage_rating_scale. Each returned line is `line` itself or a text kept
// until the next call. Not re-entrant, one run at a time, as the modules.
class LogDialect {
 public:
  LogDialect() { live_.reset(false); }
  explicit LogDialect(DialectOptions options) : options_(std::move(options)) { begin_run(); }
  // Sets the options and starts a run afresh: no map, no roles held.
  void set_options(DialectOptions options) {
    options_ = std::move(options);
    begin_run();
  }
  const DialectOptions &options() const { return options_; }
  bool enabled() const {
    return options_.source || options_.partial_logs || options_.live_play;
  }
  // Forgets the run's map, roles and rounds (set_options does too).
  void begin_run();

  // With accept_partial_logs, for a file whose first line begins with '#':
  // the first timed line after its comments, which is judged in its place.
  // The run's files are noted in the order it reads them; files with the
  // same first line take their timed lines in that order.
  void note_comment_head(const std::string &first_line, const std::string &timed_line) {
    comment_heads_[first_line].push_back(timed_line);
  }

  // The line is_valid_log reads for a file's first line; a new file begins.
  const gchar *first_line_for(const gchar *line);
  // The line parse_timestamp reads.
  const gchar *timestamp_line_for(const gchar *line) const {
    return options_.partial_logs ? without_byte_order_mark(line) : line;
  }
  // The line parse_line reads.
  const gchar *parse_line_for(const gchar *line) {
    last_rule_ = DialectRule::kNone;
    const gchar *read = timestamp_line_for(line);
    if (in_comment_head_) {
      // Comments before a partial log's first timed line: no line at all.
      if (read[0] == '#') {
        read_line_ = nullptr;
        last_read_ = "";
        last_read_length_ = 0;
        return "";
      }
      in_comment_head_ = false;
    }
    size_t length = kLengthUnknown;
    if (options_.source) read = source_line_for(read, &length);
    read_line_ = read;
    last_read_ = read;
    last_read_length_ = length;
    return read;
  }
  // A line for logscan to read once more, after it read parse_line_for's
  // line into `event`: with log_dialect = source, a player line whose
  // player token logscan cut short at a double quote inside the name (the
  // token does not end in '>'), with the name's quotes escaped. Null when
  // the first reading stands, as for nearly every line.
  const gchar *second_reading(const ParsedEvent *event, int result);
  // After parse_line read the last line the dialect gave it into `event`.
  void after_parse_line(ParsedEvent *event, int result) {
    if (result == 0 || read_line_ == nullptr) return;
    if (options_.source && (may_reclassify(event) || watched_code(event->code))) {
      classify_again(event);
    }
    live_.feed(read_line_, event);
    if (!live_.counts()) outside_play(event);
    read_line_ = nullptr;
  }
  // One line through the dialect and `parse` (a callable that runs
  // logscan's parse_line on a line and `event` and returns its result), as
  // the observer module reads it: parse_line_for, the parse, a second
  // reading when second_reading asks for one, after_parse_line.
  template <typename Parse>
  int read_line(const gchar *line, ParsedEvent *event, Parse parse) {
    int result = parse(parse_line_for(line), event);
    if (const gchar *again = second_reading(event, result)) result = parse(again, event);
    after_parse_line(event, result);
    return result;
  }

  // Before the rating sees `event` of the line parse_line read last (the
  // engine has counted it): the counts the engine has no event for go
  // into `stats` here. False when the rating is not to see the event.
  bool before_rating(HostConfig *config, GameStats *stats, ParsedEvent *event,
                     const PlayerRef *actor);

  // The rounds of the run, for every observer that counts only live play.
  const LivePlay &live_play() const { return live_; }

  // The line parse_line last read (parse_line_for's result), or null
  // before the first; valid until the next call.
  const gchar *line_read() const { return last_read_; }
  // Its bytes before the NUL.
  size_t line_read_length() const {
    if (last_read_length_ != kLengthUnknown) return last_read_length_;
    return last_read_ != nullptr ? std::strlen(last_read_) : 0;
  }
  // The rule that the last parse_line's event got (kNone without one).
  DialectRule last_rule() const { return last_rule_; }
  // Lines classified again in this object's life, by rule.
  const std::array<guint64, kDialectRules> &rule_counts() const { return counts_; }

 private:
  // `length` receives the returned line's length.
  const gchar *source_line_for(const gchar *line, size_t *length);
  static constexpr size_t kLengthUnknown = static_cast<size_t>(-1);
  void classify_again(ParsedEvent *event);
  DialectRule classify_watched(ParsedEvent *event);
  DialectRule classify_new_form(ParsedEvent *event);
  DialectRule map_line(ParsedEvent *event, const GString *map);
  DialectRule spawned_as(ParsedEvent *event);
  void outside_play(ParsedEvent *event);
  void scale_damage(ParsedEvent *event) const;

  DialectOptions options_;
  std::string read_;                  // the last line handed to logscan, when not the engine's
  std::string scratch_;
  const gchar *read_line_ = nullptr;  // the line parse_line last read, until classified
  const gchar *last_read_ = nullptr;  // the same, kept until the next line
  size_t last_read_length_ = kLengthUnknown;  // its length, when measured
  DialectRule last_rule_ = DialectRule::kNone;
  std::array<guint64, kDialectRules> counts_{};
  // The run's state for the rules that depend on what came before.
  std::string current_map_;   // in lower case, as the engine keeps it
  bool map_from_line_ = false;  // current_map_ came from a map line of the dialect
  std::unordered_map<std::string, std::string> roles_;  // role_key -> role held
  double pending_amount_ = 0.0;  // damage_untargeted: the amount
  gint64 pending_time_ = -1;     // bomb_death: the line's time
  std::unordered_map<std::string, std::deque<std::string>> comment_heads_;
  bool in_comment_head_ = false;
  LivePlay live_;
};

}  // namespace brindle

#endif
