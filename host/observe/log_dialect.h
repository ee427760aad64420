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
#include <string>
#include <utility>
#include <vector>

#include "parsed_event.h"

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
};
constexpr size_t kDialectRules = 11;  // kNone included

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

// The two options on a run. The observer modules call it themselves, before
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
  LogDialect() = default;
  explicit LogDialect(DialectOptions options) : options_(std::move(options)) {}
  void set_options(DialectOptions options) { options_ = std::move(options); }
  const DialectOptions &options() const { return options_; }
  bool enabled() const { return options_.source || options_.partial_logs; }

  // The line is_valid_log reads for a file's first line.
  const gchar *first_line_for(const gchar *line) {
    return first_line_as_read(line, options_.partial_logs, &read_);
  }
  // The line parse_timestamp reads.
  const gchar *timestamp_line_for(const gchar *line) const {
    return options_.partial_logs ? without_byte_order_mark(line) : line;
  }
  // The line parse_line reads; a line with no '[' costs one strchr.
  const gchar *parse_line_for(const gchar *line) {
    last_rule_ = DialectRule::kNone;
    const gchar *read = timestamp_line_for(line);
    const char *bracket = options_.source ? std::strchr(read, '[') : nullptr;
    if (bracket != nullptr && strip_position_groups_from(read, bracket, &read_)) {
      read = read_.c_str();
    }
    read_line_ = read;
    last_read_ = read;
    return read;
  }
  // After parse_line read parse_line_for's line into `event`.
  void after_parse_line(ParsedEvent *event, int result) {
    if (options_.source && result != 0 && may_reclassify(event)) classify_again(event);
  }
  // Before the rating sees `event` of the line parse_line read last.
  void before_rating(ParsedEvent *event) {
    if (event->code == EVENT_DAMAGE && (last_rule_ == DialectRule::kDamageTriggered ||
                                        last_rule_ == DialectRule::kDamageAttacked)) {
      scale_damage(event);
    }
  }

  // The line parse_line last read (parse_line_for's result), or null
  // before the first; valid until the next call.
  const gchar *line_read() const { return last_read_; }
  // The rule that the last parse_line's event got (kNone without one).
  DialectRule last_rule() const { return last_rule_; }
  // Lines classified again in this object's life, by rule.
  const std::array<guint64, kDialectRules> &rule_counts() const { return counts_; }

 private:
  void classify_again(ParsedEvent *event);
  void scale_damage(ParsedEvent *event) const;

  DialectOptions options_;
  std::string read_;                  // the last line handed to logscan, when not the engine's
  const gchar *read_line_ = nullptr;  // the line parse_line last read, until classified
  const gchar *last_read_ = nullptr;  // the same, kept until the next line
  DialectRule last_rule_ = DialectRule::kNone;
  std::array<guint64, kDialectRules> counts_{};
};

}  // namespace brindle

#endif
