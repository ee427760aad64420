// fuzz_line.cc: libFuzzer target for one log line through the parser:
// parse_line (held against the rules read a byte at a time), parse_player
// on every token, parse_timestamp, is_valid_log, and the number
// conversion of the engine and the rating on every token;
// then the same line as log_dialect = source and accept_partial_logs read
// it (the line cleaned of position groups, classified again, a damage
// amount scaled for the rating, a first line taken as a start line), and
// as the scoreboard's extra figures read it.
// The input is cut as the driver's fgets hands a line over.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/decimal_text.h"
#include "fuzz/fuzz_input.h"
#include "host/observe/extra_figures.h"
#include "host/observe/extra_lines.h"
#include "host/observe/live_play.h"
#include "host/observe/log_dialect.h"
#include "parser/plain_cut.h"
#include "parser/player_token.h"
#include "parser/print_event.h"
#include "parser/timestamp.h"
#include "parser/tokenizer.h"

namespace {

// A ParsedEvent as the engine makes it: ten growable strings of 32 bytes,
// reused for every input so that stale text from a longer line would show.
ParsedEvent *event_record() {
  static ParsedEvent *event = [] {
    auto *made = g_new0(ParsedEvent, 1);
    for (GString *&token : made->tokens) token = g_string_sized_new(32);
    return made;
  }();
  return event;
}

void discard_print(const gchar * /*text*/) {}

// A fixed "now" keeps is_valid_log deterministic: 2026-06-15 12:00 UTC.
constexpr std::time_t kNow = 1781524800;

// The time prefix converted the plain way, field by field and with one
// mktime call, as the oracle for the parser's cached conversion: digits
// from each field's column on (a field past the end of a short line has
// none), wrapping at 32 bits; -1 outside 0..2147483647.
gint32 expected_time(const char *line) {
  const size_t columns[] = {2, 5, 8, 15, 18, 21};
  size_t length = strnlen(line, 21);
  guint32 fields[6] = {};
  for (int i = 0; i < 6; i++) {
    if (columns[i] > length) continue;
    for (const char *p = line + columns[i]; *p >= '0' && *p <= '9'; ++p) {
      fields[i] = fields[i] * 10u + static_cast<guint32>(*p - '0');
    }
  }
  struct tm broken {};
  broken.tm_mon = static_cast<int>(fields[0] - 1u);
  broken.tm_mday = static_cast<int>(fields[1]);
  broken.tm_year = static_cast<int>(fields[2] - 1900u);
  broken.tm_hour = static_cast<int>(fields[3]);
  broken.tm_min = static_cast<int>(fields[4]);
  broken.tm_sec = static_cast<int>(fields[5]);
  broken.tm_isdst = -1;
  std::time_t converted = std::mktime(&broken);
  return converted < 0 || converted > 2147483647 ? -1 : static_cast<gint32>(converted);
}

// The direct conversion gives what the library gives, bit for bit (a NaN
// for a NaN), for the text as it stands and after the four bytes that the
// damage amount skips.
void check_number(const GString *token) {
  for (gsize skip : {static_cast<gsize>(0), static_cast<gsize>(4)}) {
    if (token->len < skip) continue;
    const gchar *text = token->str + skip;
    double expected = g_ascii_strtod(text, nullptr);
    double actual = decimal_text::to_double(text);
    bool same = std::isnan(expected) ? std::isnan(actual)
                                     : std::memcmp(&expected, &actual, sizeof actual) == 0;
    fuzz_input::check(same, "a number converts as strtod converts it");
  }
}

brindle::LogDialect &dialect() {
  static brindle::LogDialect made([] {
    brindle::DialectOptions options;
    options.source = true;
    options.partial_logs = true;
    options.damage_rating_scale = 0.05;
    options.actions.score_a = {"captureblocked", "Planted_The_Bomb", "Rescued_A_Hostage"};
    options.actions.score_b = {"Defused_The_Bomb"};
    options.actions.penalty = {"Killed_A_Hostage"};
    return options;
  }());
  return made;
}

// True when `code` is an event the dialect's `rule` may give.
bool rule_gives(brindle::DialectRule rule, gint32 code) {
  using brindle::DialectRule;
  switch (rule) {
    case DialectRule::kFeignDeath:
    case DialectRule::kItemDropped:
    case DialectRule::kMapUnchanged:
      return code == EVENT_NONE;
    case DialectRule::kDamageUntargeted:
    case DialectRule::kBombDeath:
      return code == EVENT_PLAYER_ACTIVITY;
    case DialectRule::kSameTeamKill:
      return code == EVENT_TEAMKILL;
    case DialectRule::kMapLine:
      return code == EVENT_MAP_START;
    case DialectRule::kSpawnedAs:
      return code == EVENT_ROLE_CHANGE;
    case DialectRule::kOutsidePlay:
      return code == EVENT_PAIR || code == EVENT_PLAYER_ACTIVITY || code == EVENT_NONE;
    default:
      return code == EVENT_DAMAGE || code == EVENT_PAIR || code == EVENT_SCORE_A ||
             code == EVENT_SCORE_B || code == EVENT_PENALTY_A;
  }
}

// The tokens the engine reads of an event a rule gives.
guint32 minimum_tokens(gint32 code) {
  switch (code) {
    case EVENT_NONE: return 0;
    case EVENT_DAMAGE: return 4;
    case EVENT_ROLE_CHANGE:
    case EVENT_TEAMKILL: return 3;
    default: return 2;
  }
}

// The line through the dialect: what it hands logscan, what it makes of
// the event, what the rating gets.
void check_dialect(const char *line, ParsedEvent *event, const HostConfig &config) {
  brindle::LogDialect &adapter = dialect();
  const char *read = adapter.parse_line_for(line);
  fuzz_input::check(std::strlen(read) <= std::strlen(line), "the cleaned line is no longer");
  int accepted = logscan::parse_line(read, event);
  adapter.after_parse_line(event, accepted);
  brindle::DialectRule rule = adapter.last_rule();
  if (accepted == 0) {
    fuzz_input::check(rule == brindle::DialectRule::kNone, "no rule for a rejected line");
    return;
  }
  fuzz_input::check(event->token_count <= 10, "at most ten tokens after the rules");
  for (const GString *token : event->tokens) {
    fuzz_input::check(std::strlen(token->str) == token->len, "token text has its length");
  }
  if (rule != brindle::DialectRule::kNone) {
    gint32 code = event->code;
    fuzz_input::check(rule_gives(rule, code), "a rule gives one of its codes");
    fuzz_input::check(event->token_count >= minimum_tokens(code), "a rule gives enough tokens");
  }
  bool damage_rule = rule == brindle::DialectRule::kDamageTriggered ||
                     rule == brindle::DialectRule::kDamageAttacked;
  if (event->code == EVENT_DAMAGE && damage_rule) {
    fuzz_input::check(event->tokens[3]->len > 4, "a damage rule gives an amount");
    // A damage rule only scales the amount: no player or tree is needed.
    adapter.before_rating(nullptr, nullptr, event, nullptr);
    const GString *amount = event->tokens[3];
    fuzz_input::check(amount->len > 4 && std::memcmp(amount->str, "for ", 4) == 0,
                      "the scaled amount stands after four bytes");
    fuzz_input::check(std::isfinite(decimal_text::to_double(amount->str + 4)),
                      "the rating gets a finite amount");
  }
  std::string buffer;
  const char *first = brindle::first_line_as_read(line, true, &buffer);
  HostConfig any_age = config;
  any_age.max_log_age_months = 11;
  if (logscan::is_valid_log_at(first, &any_age, kNow) == 1) {
    gint32 time = 0;
    fuzz_input::check(logscan::parse_timestamp(brindle::without_byte_order_mark(line), &time) == 1,
                      "a partial log's first line has a valid time");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
  g_set_print_handler(discard_print);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  char line[fuzz_input::kLineBufferSize];
  fuzz_input::first_line(data, size, line);

  ParsedEvent *event = event_record();
  event->token_count = 0xdeadu;
  int accepted = logscan::parse_line(line, event);
  fuzz_input::check(accepted == 0 || accepted == 1, "parse_line result is 0 or 1");
  fuzz_input::check(logscan::cut_of(accepted, *event) == logscan::plain_cut(line),
                    "parse_line cuts as the rules read a byte at a time");
  if (accepted == 0) {
    fuzz_input::check(event->code == 0, "a rejected line leaves code 0");
  } else {
    fuzz_input::check(event->token_count <= 10, "at most ten tokens");
    for (guint32 i = 0; i < 10; i++) {
      const GString *token = event->tokens[i];
      // The line holds no NUL before its end, so neither does a token.
      fuzz_input::check(std::strlen(token->str) == token->len, "token text has its length");
      if (i >= event->token_count) fuzz_input::check(token->len == 0, "unused token empty");
    }
  }
  logscan::print_parse_event(event);

  for (GString *token : event->tokens) check_number(token);

  for (GString *token : event->tokens) {
    PlayerRef ref{};
    if (logscan::parse_player(token, &ref) == 1) {
      fuzz_input::check(ref.name != nullptr && ref.id != nullptr && ref.aux_id != nullptr,
                        "a split player has name and identifiers");
      fuzz_input::check(ref.name == token->str, "the name starts the token");
    }
  }

  gint32 time = 12345;
  int converted = logscan::parse_timestamp(line, &time);
  if (converted == 1) fuzz_input::check(time >= 0, "a converted time is not negative");
  if (std::strncmp(line, "L ", 2) != 0) {
    fuzz_input::check(time == 12345, "time untouched");
  } else {
    gint32 expected = expected_time(line);
    fuzz_input::check(time == expected, "the time is what mktime gives");
    fuzz_input::check(converted == (expected == -1 ? 0 : 1), "the result follows the time");
  }

  HostConfig config{};
  config.max_log_age_months = 2;
  if (logscan::is_valid_log_at(line, &config, kNow) == 1) {
    fuzz_input::check(converted == 1, "an accepted first line has a valid time");
    fuzz_input::check(std::strlen(line) >= 41 && std::memcmp(line + 34, "started", 7) == 0,
                      "an accepted first line says started");
  }
  check_dialect(line, event, config);

  // The scoreboard's reading of the line: every text it returns lies
  // inside the line.
  brindle::ExtraLine extra;
  brindle::read_extra_line(line, &extra);
  const char *end = line + std::strlen(line);
  auto inside = [&](std::string_view view) {
    return view.empty() || (view.data() >= line && view.data() + view.size() <= end);
  };
  fuzz_input::check(inside(extra.actor) && inside(extra.target) && inside(extra.team),
                    "the scoreboard's texts lie in the line");
  for (std::string_view capper : extra.cappers) {
    fuzz_input::check(inside(capper), "a capper lies in the line");
  }
  fuzz_input::check(extra.amount >= 0, "an amount is not negative");
  fuzz_input::check(brindle::line_prefix_time(line) >= -1, "a line's time is -1 or a time");
  return 0;
}
