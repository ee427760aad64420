// rating.h: the skill rules of ranker: player look-up, floors, whole part,
// and the rule of every event code that moves skill value between players.
// One run per process, one call at a time: trio_ref is module state.
#ifndef BRINDLE_SKILL_RATING_H
#define BRINDLE_SKILL_RATING_H

#include <glib.h>

#include "host_config.h"
#include "parsed_event.h"
#include "stats.h"

namespace ranker {

// Every skill value starts here and never counts as less than kFloor when
// an event reads it.
constexpr gdouble kStartValue = 1000.0;
constexpr gdouble kFloor = 500.0;

// The reference through which the third player of EVENT_TRIO_A and
// EVENT_TRIO_C is looked up. Only its `name` is ever set (to the text of
// token 4, valid until that token changes); all fields are null at load.
extern PlayerRef trio_ref;

// The player filed in stats->players under `key`, or null when `key` is
// null or nothing is filed under it. Never creates a record. Within a run
// of `stats` (begin_run) a player found is kept and found again by the text
// of its key without the table.
PlayerStats *lookup_key(const GameStats *stats, const gchar *key);

// From begin_run(stats) to end_run(stats) only the caller changes the
// players table of `stats`, and only by adding; players looked up in it may
// be kept until then. A new begin_run drops what an earlier one kept.
void begin_run(const GameStats *stats);
void end_run(const GameStats *stats);

// The player filed under the reference's key (its `id` when identity_mode
// is 1, else its `name`), or null; a reference without that key is missing.
PlayerStats *lookup_player(const HostConfig *config, const GameStats *stats,
                           const PlayerRef *ref);

// Raises a value below kFloor, or NaN, to exactly kFloor.
void floor_value(gdouble &value);

// x truncated toward zero to an unsigned 32-bit count (low 32 bits kept of
// 2^32 or more) and back to a double. Negative values, NaN and +inf give 0.
gdouble whole_part(gdouble x);

// The number that begins at index 4 of the token's text, read as strtod
// reads in the C locale; 0.0 when no number begins there or the text (up to
// its first NUL, at most `len` bytes) has 4 bytes or fewer. Never reads past
// the text.
gdouble damage_amount(const GString *token);

// True when both texts are present and equal byte for byte; an absent text
// equals nothing.
bool same_text(const gchar *a, const gchar *b);

// Sets the starting values of the player filed under `key`; logs
// "Coundn't look up player" when there is none.
void init_player(const GameStats *stats, const gchar *key);

// Applies the rule of event->code; codes without a rule change nothing.
// `second` is read only by the codes that name two or three players.
void apply_event(const HostConfig *config, const GameStats *stats, const ParsedEvent *event,
                 const PlayerRef *actor, const PlayerRef *second);

// GLib's message-level logging with no log domain.
void log_message(const gchar *format, ...) G_GNUC_PRINTF(1, 2);

}  // namespace ranker

#endif
