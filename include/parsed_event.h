/* parsed_event.h: one parsed log line, its event codes and player tokens.
 * Shared by all three libraries; the layouts and code values are fixed. */
#ifndef BRINDLE_PARSED_EVENT_H
#define BRINDLE_PARSED_EVENT_H

#include <glib.h>

G_BEGIN_DECLS

#define PARSED_EVENT_TOKENS 10

/* Classification of a line. The values cross library boundaries. */
typedef enum EventCode {
  EVENT_NONE = 0,
  EVENT_OTHER_2 = 2,
  EVENT_LOG_START = 4,
  EVENT_LOG_END = 5,
  EVENT_OTHER_6 = 6,
  EVENT_MAP_START = 7,
  EVENT_OTHER_8 = 8,
  EVENT_OTHER_9 = 9,
  EVENT_OTHER_10 = 10,
  EVENT_OTHER_11 = 11,
  EVENT_PLAYER_CONNECT = 12,
  EVENT_PLAYER_ENTER = 13,
  EVENT_PLAYER_DISCONNECT = 14,
  EVENT_SUICIDE = 15,
  EVENT_OTHER_16 = 16,
  EVENT_ROLE_CHANGE = 17,
  EVENT_NAME_CHANGE = 18,
  EVENT_KILL = 19,
  EVENT_OTHER_20 = 20,
  EVENT_TEAM_T = 23,
  EVENT_ROUND_MARKER = 24,
  EVENT_OTHER_25 = 25,
  EVENT_OTHER_26 = 26,
  EVENT_TEAM_F = 27,
  EVENT_TEAM_S = 28,
  EVENT_TEAMKILL = 31,
  EVENT_PLAYER_ACTIVITY = 32,
  EVENT_TRIO_A = 34,
  EVENT_DAMAGE = 36,
  EVENT_TRIO_B = 40,
  EVENT_TRIO_C = 41,
  EVENT_PENALTY_A = 45,
  EVENT_PENALTY_B = 46,
  EVENT_PENALTY_C = 49,
  EVENT_PENALTY_D = 50,
  EVENT_SCORE_A = 59,
  EVENT_BALANCE_SET = 60,
  EVENT_BALANCE_GAIN = 61,
  EVENT_BALANCE_SPEND = 62,
  EVENT_SCORE_B = 63,
  EVENT_TEAM_W = 64,
  EVENT_TEAM_L = 65,
  EVENT_TEAM_R = 66,
  EVENT_PAIR = 68
} EventCode;

/* One line cut into tokens. The engine owns the record and its ten strings
 * (created once per run with 32 bytes of room); the parser only empties and
 * appends to them. `code` is a plain 32-bit integer holding an EventCode.
 * Token texts are valid until the next parse_line on the record. */
typedef struct ParsedEvent {
  gint32 code;
  guint32 token_count;
  GString *tokens[PARSED_EVENT_TOKENS];
} ParsedEvent;

/* A player token split by parse_player. `name` and `team` point into the
 * token's text (valid until the token next changes); `team` is null when the
 * brackets were empty. `aux_id` and `id` are constants of logscan. */
typedef struct PlayerRef {
  const gchar *name;
  const gchar *team;
  const gchar *aux_id;
  const gchar *id;
} PlayerRef;

G_END_DECLS

#endif
