// dispatch.cc: the routing table of recognised lines.
#include "engine/dispatch.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "common/decimal_text.h"
#include "engine/handlers.h"
#include "engine/run_state.h"

namespace tallier {

namespace {

// Turns one recognised line into a call of the handler for its event code and then, for most
// codes, a call of the skill plug-in. Each case first checks the token count, then parses the
// player tokens it needs into the shared slots of `run`, then the time into run.event_time, and
// returns at the first check that fails. The handler runs before the plug-in, so the plug-in sees
// the statistics as the handler left them. Slots and time outlive the line, which some cases rely
// on.
bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Where the token's text starts after `skip` bytes; its end when the token
// is not longer than that.
const gchar *text_after(const GString *token, gsize skip) {
  // A skip past the end lands on the GString's closing NUL, so scans of the result stop at once:
  // skip 10 on a 4-byte token gives str + 4, an empty text.
  return token->len > skip ? token->str + skip : token->str + token->len;
}

// Fills `slot` from the token through the bound parser; without that function every player token
// counts as rejected. `index` must be below the event's token count, so callers test the count
// first.
bool player(ParsedEvent *event, int index, PlayerRef *slot) {
  ParsePlayerFn parse_player = run.parser.parse_player;
  return parse_player != nullptr && parse_player(event->tokens[index], slot, run.current_config) != 0;
}

// Stores the time in run.event_time rather than returning it; cases that parse no time of their
// own leave the earlier value standing.
bool parse_time(const gchar *line) {
  ParseTimestampFn parse_timestamp = run.parser.parse_timestamp;
  return parse_timestamp != nullptr &&
         parse_timestamp(line, &run.event_time, run.current_config) != 0;
}

bool non_empty(const ParsedEvent *event, int index) { return event->tokens[index]->len != 0; }

const gchar *text(const ParsedEvent *event, int index) { return event->tokens[index]->str; }

// Passes both player slots whatever the event was, so a code that parses no player hands on what
// earlier lines put there. Call it last in a case, after the handler.
void forward(ParsedEvent *event) {
  if (run.skill_event != nullptr) {
    run.skill_event(run.current_config, run.current_stats, event, &run.actor_ref, &run.second_ref);
  }
}

}  // namespace

// Skips white space after the prefix, so the prefix length need not include the blank: with skip
// 10, "adds money 100" leaves " 100" and gives 100. Text without a leading number gives 0.
gint32 token_int(const GString *token, gsize skip) {
  const gchar *p = text_after(token, skip);
  while (is_c_space(*p)) p++;
  bool negative = false;
  // Takes one sign at most; for "--5" the digit loop stops at the second minus and the result is
  // 0.
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Accumulates the magnitude in 64 bits and stops growing once it is past
  // the 32-bit range, so any number of digits saturates.
  gint64 magnitude = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    // The last growth step starts from at most 2147483647 and so reaches at most 21474836479, far
    // inside 64 bits. Later digits are read but change nothing.
    if (magnitude <= G_MAXINT32) magnitude = magnitude * 10 + (*p - '0');
  }
  // A magnitude of 2147483648 also takes the saturating branch, and there G_MININT32 is the exact
  // answer.
  if (negative) return magnitude > G_MAXINT32 ? G_MININT32 : static_cast<gint32>(-magnitude);
  return magnitude > G_MAXINT32 ? G_MAXINT32 : static_cast<gint32>(magnitude);
}

gfloat token_float(const GString *token, gsize skip) {
  double value = decimal_text::to_double(text_after(token, skip));
  // A double beyond the float range rounds to infinity; converting it
  // directly would be undefined.
  constexpr double kFloatOverflow = static_cast<double>(FLT_MAX) + 0x1p103;
  // The bound is 2^128 - 2^103, halfway between FLT_MAX and 2^128. A tie rounds to even, which
  // here means infinity, hence >= and not >.
  if (value >= kFloatOverflow) return INFINITY;
  if (value <= -kFloatOverflow) return -INFINITY;
  return static_cast<gfloat>(value);
}

void dispatch_event(const gchar *line, ParsedEvent *event) {
  // Only reports and goes on: the handlers still count the line and forward does nothing. It comes
  // before the switch, so lines that are dropped or not forwarded report it too.
  if (run.skill_event == nullptr) {
    g_printerr("Can't find function \"skill_plugin_event\" in skill plugin.");
  }
  PlayerRef *actor = &run.actor_ref;
  PlayerRef *second = &run.second_ref;
  PlayerRef *third = &run.third_ref;
  // The record is reused from line to line, so the count decides which tokens may be read; each
  // case tests it before indexing.
  guint32 count = event->token_count;

  switch (event->code) {
    // The handler takes no argument, but the time is already in run.event_time when it runs.
    // Neither log start nor log end goes to the plug-in.
    case EVENT_LOG_START:
      if (!parse_time(line)) return;
      on_log_start();
      return;
    case EVENT_LOG_END:
      if (!parse_time(line)) return;
      on_log_end();
      return;
    case EVENT_MAP_START: {
      if (count < 2 || !parse_time(line)) return;
      // Lower-cased in place, ASCII only, so the result never depends on
      // the host's locale; the skill plug-in sees the same text.
      GString *map = event->tokens[1];
      for (gsize i = 0; i < map->len; i++) map->str[i] = g_ascii_tolower(map->str[i]);
      on_map_start(map->str, run.event_time);
      forward(event);
      return;
    }
    case EVENT_PLAYER_CONNECT:
      if (count < 3 || !player(event, 0, actor) || !parse_time(line)) return;
      on_player_connect(actor, run.event_time);
      forward(event);
      return;
    case EVENT_PLAYER_ENTER:
      if (count < 2 || !player(event, 0, actor) || !parse_time(line)) return;
      on_player_enter(actor, run.event_time);
      forward(event);
      return;
    case EVENT_PLAYER_DISCONNECT:
      if (count < 2 || !player(event, 0, actor) || !parse_time(line)) return;
      on_player_disconnect(actor, run.event_time);
      forward(event);
      return;
    case EVENT_SUICIDE:
      // No time is parsed here, so run.event_time keeps the value of an earlier line.
      if (count < 2 || !player(event, 0, actor)) return;
      on_suicide(actor);
      forward(event);
      return;
    case EVENT_ROLE_CHANGE:
      if (count < 3 || !player(event, 0, actor) || !parse_time(line)) return;
      on_role_change(actor, text(event, 2), run.event_time);
      forward(event);
      return;
    case EVENT_NAME_CHANGE:
      // Both names are split as player tokens, into separate slots, since the handler needs the
      // two at once.
      if (count < 3 || !player(event, 0, actor) || !player(event, 2, second)) return;
      on_name_change(actor, second);
      forward(event);
      return;
    case EVENT_KILL:
    case EVENT_TEAMKILL:
      if (count < 5 || !player(event, 0, actor) || !player(event, 2, second)) return;
      // The weapon is tested before the time, so a line dropped for an empty weapon does not move
      // run.event_time, which later penalty lines read.
      if (!non_empty(event, 4) || !parse_time(line)) return;
      if (event->code == EVENT_KILL) {
        on_kill(actor, second, text(event, 4), run.event_time);
      } else {
        on_teamkill(actor, second, text(event, 4), run.event_time);
      }
      forward(event);
      return;
    case EVENT_ROUND_MARKER:
      if (count < 2) return;
      on_round_marker(text(event, 1));
      forward(event);
      return;
    case EVENT_PLAYER_ACTIVITY:
      if (count < 2 || !player(event, 0, actor) || !parse_time(line)) return;
      on_player_activity(actor, run.event_time);
      forward(event);
      return;
    case EVENT_TRIO_A:
    case EVENT_TRIO_B:
    case EVENT_TRIO_C: {
      if (count < 5 || !player(event, 0, actor) || !player(event, 2, second)) return;
      if (!player(event, 4, third) || !parse_time(line)) return;
      TrioKind kind = event->code == EVENT_TRIO_A   ? TrioKind::A
                      : event->code == EVENT_TRIO_B ? TrioKind::B
                                                    : TrioKind::C;
      on_trio(kind, actor, second, third, run.event_time);
      // Kind B is counted by its handler but kept from the plug-in.
      if (kind != TrioKind::B) forward(event);
      return;
    }
    case EVENT_DAMAGE:
      if (count < 4 || !player(event, 0, actor) || !player(event, 2, second)) return;
      if (!non_empty(event, 3) || !parse_time(line)) return;
      // The number starts after a 4-byte prefix; a token of only one to four bytes passes the
      // length test and reads as 0.
      on_damage(actor, second, token_float(event->tokens[3], 4), run.event_time);
      forward(event);
      return;
    case EVENT_PENALTY_A:
    case EVENT_PENALTY_B:
    case EVENT_PENALTY_C:
    case EVENT_PENALTY_D: {
      // Penalty lines carry no usable time: they take the last one parsed.
      if (count < 2 || !player(event, 0, actor)) return;
      PenaltyKind kind = event->code == EVENT_PENALTY_A   ? PenaltyKind::A
                         : event->code == EVENT_PENALTY_B ? PenaltyKind::B
                         : event->code == EVENT_PENALTY_C ? PenaltyKind::C
                                                          : PenaltyKind::D;
      on_penalty(kind, actor, run.event_time);
      forward(event);
      return;
    }
    case EVENT_SCORE_A:
      if (count < 2 || !player(event, 0, actor) || !parse_time(line)) return;
      on_score(actor, run.event_time);
      forward(event);
      return;
    case EVENT_SCORE_B:
      // Shares its handler with the other score code but needs a third token on the line.
      if (count < 3 || !player(event, 0, actor) || !parse_time(line)) return;
      on_score(actor, run.event_time);
      forward(event);
      return;
    case EVENT_BALANCE_SET:
      // None of the three balance codes is forwarded. Only a gain needs a time, so setting and
      // spending work on lines whose time is rejected.
      if (count < 2 || !player(event, 0, actor)) return;
      on_balance_set(actor, token_int(event->tokens[1], 10));
      return;
    case EVENT_BALANCE_GAIN:
      if (count < 2 || !player(event, 0, actor) || !parse_time(line)) return;
      on_balance_gain(actor, token_int(event->tokens[1], 10), run.event_time);
      return;
    case EVENT_BALANCE_SPEND:
      if (count < 2 || !player(event, 0, actor)) return;
      on_balance_spend(actor, token_int(event->tokens[1], 10));
      return;
    case EVENT_TEAM_W:
      // The team codes parse no player and are not forwarded. Three tokens are required even where
      // only the second is read.
      if (count < 3 || !parse_time(line)) return;
      on_team_w(text(event, 1), run.event_time);
      return;
    case EVENT_TEAM_L:
      if (count < 3 || !parse_time(line)) return;
      on_team_l(text(event, 1), run.event_time);
      return;
    case EVENT_TEAM_R:
      if (count < 3 || !parse_time(line)) return;
      on_team_r(text(event, 1), token_int(event->tokens[2], 15), run.event_time);
      return;
    case EVENT_PAIR:
      if (count < 3 || !player(event, 0, actor) || !player(event, 2, second)) return;
      if (!parse_time(line)) return;
      on_pair(actor, second, run.event_time);
      forward(event);
      return;
    // Other codes are ignored without a message of their own and never reach the plug-in.
    default:
      return;
  }
}

}  // namespace tallier
