// classifier.cc: the three decision tables of the line classifier. Each
// tests bytes of one token at fixed indices; the order of the tests matters
// where a later test overwrites an earlier one.
#include "parser/classifier.h"

namespace logscan {
namespace {

// True when index `i` lies within the token and holds byte `c`.
bool at(const GString *t, gsize i, gchar c) { return i < t->len && t->str[i] == c; }

gint32 classify_a(const GString *t) {
  if (at(t, 1, 'd')) return EVENT_BALANCE_GAIN;
  if (at(t, 1, 's')) {
    if (at(t, 3, 'i')) return EVENT_TRIO_A;
    if (at(t, 21, 'V') || at(t, 15, 'V')) return EVENT_PENALTY_C;
    return EVENT_NONE;
  }
  if (at(t, 1, 't')) return EVENT_OTHER_20;
  return EVENT_NONE;
}

gint32 classify_c(const GString *t) {
  if (at(t, 2, 'n')) return EVENT_PLAYER_CONNECT;
  if (at(t, 3, 'm')) return EVENT_SUICIDE;
  if (at(t, 3, 'p')) return EVENT_SCORE_B;
  if (at(t, 8, 'n')) return EVENT_NAME_CHANGE;
  if (at(t, 8, 'r')) return EVENT_ROLE_CHANGE;
  return EVENT_NONE;
}

gint32 classify_e(const GString *t) {
  if (at(t, 3, 'e')) return EVENT_PLAYER_ENTER;
  if (at(t, 17, 'h')) return EVENT_PENALTY_B;
  if (at(t, 11, 'h')) return EVENT_PENALTY_A;
  return EVENT_NONE;
}

// Every test applies; a later one that holds overwrites the code.
gint32 classify_r(const GString *t) {
  gint32 code = EVENT_NONE;
  if (at(t, 6, 'i')) code = EVENT_TRIO_C;
  if (at(t, 6, 's')) code = EVENT_TRIO_B;
  if (t->len == 23 && at(t, 12, 'r')) code = EVENT_SCORE_A;
  if (at(t, 2, 'v')) code = EVENT_PAIR;
  return code;
}

gint32 classify_s(const GString *t) {
  if (at(t, 1, 'a')) return (t->len >= 5 && at(t, 3, '_')) ? EVENT_OTHER_26 : EVENT_OTHER_25;
  if (at(t, 1, 'e')) return EVENT_BALANCE_SET;
  if (at(t, 1, 'u')) return EVENT_BALANCE_SPEND;
  return EVENT_NONE;
}

// Both tests apply in this order.
gint32 classify_t(const GString *t) {
  gint32 code = EVENT_NONE;
  if (at(t, 4, 's')) code = EVENT_OTHER_26;
  if (at(t, 4, 'k')) code = EVENT_TEAMKILL;
  return code;
}

}  // namespace

gint32 classify_player_line(const GString *verb) {
  if (verb->len == 0) return EVENT_NONE;
  switch (verb->str[0]) {
    case 'a': return classify_a(verb);
    case 'c': return classify_c(verb);
    case 'd': return EVENT_PLAYER_DISCONNECT;
    case 'e': return classify_e(verb);
    case 'h': return EVENT_DAMAGE;
    case 'j': return EVENT_OTHER_16;
    case 'k': return EVENT_KILL;
    case 'l': return EVENT_PLAYER_ACTIVITY;
    case 'r': return classify_r(verb);
    case 's': return classify_s(verb);
    case 't': return classify_t(verb);
    default: return EVENT_NONE;
  }
}

gint32 classify_team_line(const GString *word) {
  if (word->len == 0) return EVENT_NONE;
  switch (word->str[0]) {
    case 'f': return EVENT_TEAM_F;
    case 'l': return EVENT_TEAM_L;
    case 'r': return EVENT_TEAM_R;
    case 's': return EVENT_TEAM_S;
    case 't': return EVENT_TEAM_T;
    case 'w': return EVENT_TEAM_W;
    default: return EVENT_NONE;
  }
}

gint32 classify_plain_line(const GString *word) {
  if (word->len == 0) return EVENT_NONE;
  switch (word->str[0]) {
    case 'B': return EVENT_OTHER_9;
    case 'L':
      if (at(word, 2, 'a')) return EVENT_OTHER_6;
      if (at(word, 2, 'g') && at(word, 9, 'c')) return EVENT_LOG_END;
      if (at(word, 2, 'g') && at(word, 9, 's')) return EVENT_LOG_START;
      return EVENT_NONE;
    case 'R': return EVENT_OTHER_8;
    case 'S':
      // All four need a length above 8, which at() already demands.
      if (at(word, 8, 'm')) return EVENT_MAP_START;
      if (at(word, 8, 'n')) return EVENT_OTHER_10;
      if (at(word, 8, 's')) return EVENT_OTHER_11;
      if (at(word, 8, 'v')) return EVENT_OTHER_2;
      return EVENT_NONE;
    case 'W': return EVENT_ROUND_MARKER;
    default: return EVENT_NONE;
  }
}

}  // namespace logscan
