// log_dialect.cc: the standard server log format's lines, and logs that
// start mid-match, read through logscan.
#include "host/observe/log_dialect.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "common/decimal_text.h"
#include "host/observe/dialect_forms.h"

namespace brindle {

namespace {

constexpr size_t kTimePrefix = 25;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The length of a position group's match at `p` (a double quote, a space,
// '[', three signed integers with single spaces between them, ']', a
// space), 0 when there is none. Every byte is compared with a byte that is
// not NUL before the next is read, so the test stops at the line's end.
size_t group_at(const char *p) {
  if (p[0] != '"' || p[1] != ' ' || p[2] != '[') return 0;
  size_t i = 3;
  for (int number = 0; number < 3; number++) {
    if (p[i] == '-' || p[i] == '+') i++;
    if (!is_digit(p[i])) return 0;
    while (is_digit(p[i])) i++;
    if (p[i] != (number < 2 ? ' ' : ']')) return 0;
    i++;
  }
  return p[i] == ' ' ? i + 1 : 0;
}

// The first position group whose quote stands at or after `from` and
// after the time prefix of `line`, null when there is none. Most lines hold
// no '[' at all, which strchr finds out fastest; it stops at the line's
// NUL, so a line shorter than its prefix is read no further.
const char *next_group(const char *line, const char *from, size_t *length) {
  for (const char *p = std::strchr(from, '['); p != nullptr; p = std::strchr(p + 1, '[')) {
    if (p - from >= 2 && p - line >= static_cast<std::ptrdiff_t>(kTimePrefix) + 2 &&
        (*length = group_at(p - 2)) != 0) {
      return p - 2;
    }
  }
  return nullptr;
}

// The line's body, after the time prefix, or null for a shorter line.
const char *body_of(const char *line) {
  return std::strlen(line) < kTimePrefix ? nullptr : line + kTimePrefix;
}

bool one_of(const GString *token, const std::vector<std::string> &names) {
  for (const std::string &name : names) {
    if (token->len == name.size() && std::memcmp(token->str, name.data(), name.size()) == 0) {
      return true;
    }
  }
  return false;
}

// A quoted value `(KEY "VALUE")` within a token: `open` is `(KEY "`; the
// value runs to the first `")` after it and must not be empty. Sets *value
// and *length and returns true when found.
bool quoted_value(const GString *token, const char *open, const char **value, size_t *length) {
  size_t open_length = std::strlen(open);
  const char *end = token->str + token->len;
  const char *at = g_strstr_len(token->str, static_cast<gssize>(token->len), open);
  if (at == nullptr) return false;
  const char *start = at + open_length;
  for (const char *p = start; p + 1 < end; p++) {
    if (p[0] == '"' && p[1] == ')') {
      if (p == start) return false;
      *value = start;
      *length = static_cast<size_t>(p - start);
      return true;
    }
  }
  return false;
}

// The amount of a `(damage "N")` in one of the tokens from `first` on.
bool damage_amount(const ParsedEvent *event, guint32 first, const char **value, size_t *length) {
  for (guint32 i = first; i < event->token_count && i < PARSED_EVENT_TOKENS; i++) {
    if (quoted_value(event->tokens[i], "(damage \"", value, length)) return true;
  }
  return false;
}

void copy_token(GString *to, const GString *from) { assign_token(to, from->str, from->len); }

// What the engine needs of each code (kLeastTokens).
constexpr std::array<guint8, 256> least_tokens_table() {
  std::array<guint8, 256> least{};
  for (int code : {0, 2, 6, 8, 9, 10, 11, 16, 20, 23, 25, 26, 27, 28}) least[code] = kIgnoredCode;
  for (int code : {EVENT_MAP_START, EVENT_PLAYER_ENTER, EVENT_PLAYER_DISCONNECT, EVENT_SUICIDE,
                   EVENT_PLAYER_ACTIVITY, EVENT_ROUND_MARKER, EVENT_PENALTY_A, EVENT_PENALTY_B,
                   EVENT_PENALTY_C, EVENT_PENALTY_D, EVENT_SCORE_A, EVENT_BALANCE_SET,
                   EVENT_BALANCE_GAIN, EVENT_BALANCE_SPEND}) {
    least[code] = 2;
  }
  for (int code : {EVENT_PLAYER_CONNECT, EVENT_ROLE_CHANGE, EVENT_NAME_CHANGE, EVENT_SCORE_B,
                   EVENT_TEAM_W, EVENT_TEAM_L, EVENT_TEAM_R, EVENT_PAIR}) {
    least[code] = 3;
  }
  least[EVENT_DAMAGE] = 4;
  for (int code : {EVENT_KILL, EVENT_TEAMKILL, EVENT_TRIO_A, EVENT_TRIO_B, EVENT_TRIO_C}) {
    least[code] = 5;
  }
  return least;
}

DialectRule give(ParsedEvent *event, gint32 code, DialectRule rule) {
  event->code = code;
  guint32 least = kLeastTokens[code];  // every code given here is handled
  if (event->token_count < least) event->token_count = least;
  return rule;
}

DialectRule damage(ParsedEvent *event, const char *amount, size_t length, DialectRule rule) {
  // The amount lies in a token after token 3 (damage_amount's `first`).
  GString *token = event->tokens[3];
  if (4 + length < token->allocated_len) {
    std::memcpy(token->str, "for ", 4);
    std::memcpy(token->str + 4, amount, length);
    token->str[4 + length] = '\0';
    token->len = 4 + length;
  } else {
    assign_token(token, "for ", 4);
    g_string_append_len(token, amount, static_cast<gssize>(length));
  }
  return give(event, EVENT_DAMAGE, rule);
}

DialectRule player_line(ParsedEvent *event, const DialectActions &actions) {
  GString *const *t = event->tokens;
  guint32 count = event->token_count;
  if (count < 2) return DialectRule::kNone;
  const char *amount = nullptr;
  size_t length = 0;
  if (token_is(t[1], "triggered ") && count >= 3) {
    if (count >= 5 && token_is(t[2], "damage") && token_is(t[3], "against ") &&
        damage_amount(event, 5, &amount, &length)) {
      copy_token(t[2], t[4]);
      return damage(event, amount, length, DialectRule::kDamageTriggered);
    }
    if (count >= 5 && token_is(t[2], "kill assist") && token_is(t[3], "against ")) {
      copy_token(t[2], t[4]);
      return give(event, EVENT_PAIR, DialectRule::kAssistTriggered);
    }
    if (count >= 4 && token_is(t[2], "flagevent")) {
      if (token_begins(t[3], "(event \"captured\")")) {
        return give(event, EVENT_SCORE_B, DialectRule::kFlagCaptured);
      }
      if (token_begins(t[3], "(event \"defended\")")) {
        return give(event, EVENT_SCORE_A, DialectRule::kFlagDefended);
      }
    }
    if (one_of(t[2], actions.score_b)) return give(event, EVENT_SCORE_B, DialectRule::kTriggerScoreB);
    if (one_of(t[2], actions.score_a)) return give(event, EVENT_SCORE_A, DialectRule::kTriggerScoreA);
    if (one_of(t[2], actions.penalty)) {
      return give(event, EVENT_PENALTY_A, DialectRule::kTriggerPenalty);
    }
    return DialectRule::kNone;
  }
  if (count >= 5 && token_is(t[1], "attacked ") && token_is(t[3], "with ") &&
      damage_amount(event, 4, &amount, &length)) {
    return damage(event, amount, length, DialectRule::kDamageAttacked);
  }
  if (count >= 3 && token_is(t[1], "assisted killing ")) {
    return give(event, EVENT_PAIR, DialectRule::kAssistKilling);
  }
  return DialectRule::kNone;
}

DialectRule team_line(ParsedEvent *event) {
  GString *const *t = event->tokens;
  const char *capper = nullptr;
  size_t length = 0;
  if (event->token_count >= 5 && token_is(t[0], "Team ") && token_is(t[2], "triggered ") &&
      token_is(t[3], "pointcaptured") && quoted_value(t[4], "(player1 \"", &capper, &length)) {
    std::string player(capper, length);  // token 4 holds it
    assign_token(t[0], player.data(), player.size());
    return give(event, EVENT_SCORE_B, DialectRule::kPointCaptured);
  }
  return DialectRule::kNone;
}

}  // namespace

const char *dialect_rule_name(DialectRule rule) {
  static const char *const kNames[kDialectRules] = {
      "none",          "damage_triggered", "damage_attacked", "assist_triggered",
      "assist_killing", "flag_captured",   "flag_defended",   "point_captured",
      "trigger_score_b", "trigger_score_a", "trigger_penalty", "damage_untargeted",
      "feign_death",   "item_dropped",    "same_team_kill",  "bomb_death",
      "map_line",      "map_unchanged",   "spawned_as",      "outside_play"};
  size_t index = static_cast<size_t>(rule);
  return index < kDialectRules ? kNames[index] : "none";
}

const char *first_line_as_read(const char *line, bool partial_logs, std::string *buffer) {
  if (!partial_logs) return line;
  const char *read = without_byte_order_mark(line);
  // A line shorter than a time prefix stays as it is and is rejected. So
  // does one whose last prefix byte is a digit: the time's last field would
  // run on into the body, and the start line would not have the line's time.
  if (std::strcspn(read, "\r\n") < kTimePrefix || is_digit(read[kTimePrefix - 1])) return read;
  buffer->assign(read, kTimePrefix);
  *buffer += "Log file started\n";
  return buffer->c_str();
}

bool looks_standard_format(const char *line) {
  const char *body = body_of(without_byte_order_mark(line));
  if (body == nullptr) return false;
  const char *quoted = body[0] == '"' ? body : std::strncmp(body, "Team \"", 6) == 0 ? body + 5
                                                                                  : nullptr;
  if (quoted == nullptr) return false;
  const char *close = std::strchr(quoted + 1, '"');
  if (close == nullptr) return false;
  return std::strncmp(close, "\" triggered ", 12) == 0 ||
         std::strncmp(close, "\" attacked ", 11) == 0 || group_at(close) != 0;
}

const std::array<guint8, 256> kLeastTokens = least_tokens_table();

bool has_position_group(const char *line) {
  size_t length = 0;
  return next_group(line, line, &length) != nullptr;
}

bool strip_position_groups(const char *line, std::string *out) {
  const char *bracket = std::strchr(line, '[');
  return bracket != nullptr && strip_position_groups_from(line, bracket, out);
}

bool strip_position_groups_from(const char *line, const char *bracket, std::string *out) {
  size_t length = 0;
  const char *group = bracket - line >= static_cast<std::ptrdiff_t>(kTimePrefix) + 2 &&
                              (length = group_at(bracket - 2)) != 0
                          ? bracket - 2
                          : next_group(line, bracket + 1, &length);
  if (group == nullptr) return false;
  out->clear();
  const char *from = line;
  for (;;) {
    out->append(from, static_cast<size_t>(group - from) + 2);  // up to the quote and the space
    from = group + length;
    // The next group, or the line's end, found by the same scan.
    const char *p = strchrnul(from, '[');
    for (; *p == '['; p = strchrnul(p + 1, '[')) {
      if (p - from >= 2 && (length = group_at(p - 2)) != 0) break;
    }
    if (*p != '[') {
      out->append(from, static_cast<size_t>(p - from));
      return true;
    }
    group = p - 2;
  }
}

namespace {

// Kept out of line: most lines are the engine's already, and their test
// stays a few instructions without this function's frame.
G_GNUC_NO_INLINE DialectRule reclassify_line(const char *line, ParsedEvent *event,
                                             const DialectActions &actions) {
  // parse_line accepted the line, so it holds its time prefix and a byte
  // after it that decides the shape: no need to measure it.
  const char *body = line + kTimePrefix;
  if (body[0] == '"') return player_line(event, actions);
  if (body[0] == 'T') return team_line(event);
  return DialectRule::kNone;
}

}  // namespace

DialectRule reclassify(const char *line, ParsedEvent *event, const DialectActions &actions) {
  return may_reclassify(event) ? reclassify_line(line, event, actions) : DialectRule::kNone;
}

std::string shortest_number_text(double value) {
  char text[G_ASCII_DTOSTR_BUF_SIZE];
  for (int digits = 1; digits <= 17; digits++) {
    char format[8];
    std::snprintf(format, sizeof format, "%%.%dg", digits);
    g_ascii_formatd(text, sizeof text, format, value);
    if (decimal_text::to_double(text) == value) break;
  }
  return text;
}

namespace {

// Whether a rule may read a line the engine ignores. Every rule for a
// player line names its verb (token 1): "triggered ", "attacked ",
// "assisted killing ", "spawned as " or "was killed by the bomb"; most
// ignored lines are purchases, money, chat and throws, told apart by the
// verb's first byte. Other lines go to the rules as they are.
bool verb_may_have_a_rule(const char *line, const ParsedEvent *event) {
  // parse_line accepted the line: its prefix and a byte stand.
  if (line[kTimePrefix] != '"') return true;
  if (event->token_count < 2) return false;
  const GString *verb = event->tokens[1];
  char first = verb->len > 0 ? verb->str[0] : '\0';
  return first == 't' || first == 'a' || first == 's' || first == 'w';
}

}  // namespace

void LogDialect::classify_again(ParsedEvent *event) {
  if (read_line_ == nullptr) return;
  if (may_reclassify(event)) {
    if (!verb_may_have_a_rule(read_line_, event)) return;  // no rule: kNone stands
    last_rule_ = reclassify_line(read_line_, event, options_.actions);
    if (last_rule_ == DialectRule::kNone) last_rule_ = classify_new_form(event);
  } else {
    last_rule_ = classify_watched(event);
  }
  if (last_rule_ != DialectRule::kNone) counts_[static_cast<size_t>(last_rule_)]++;
}

void LogDialect::scale_damage(ParsedEvent *event) const {
  GString *amount = event->tokens[3];
  double scale = options_.damage_rating_scale;
  // The default gives damage no weight: no number to read or write.
  if (scale == 0.0) {
    assign_token(amount, "for 0", 5);
    return;
  }
  double scaled = amount->len > 4 ? decimal_text::to_double(amount->str + 4) : 0.0;
  scaled *= scale;
  // An amount that reads as infinite or not a number would carry no
  // meaning into the rating: it moves nothing.
  if (!std::isfinite(scaled)) scaled = 0.0;
  std::string text = "for " + shortest_number_text(scaled);
  assign_token(amount, text.data(), text.size());
}

}  // namespace brindle
