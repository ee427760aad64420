// exports.h: the extern "C" entry points of ranker, as tallier finds them
// by name in the skill module (types in plugin_api.h). Not re-entrant.
#ifndef BRINDLE_SKILL_EXPORTS_H
#define BRINDLE_SKILL_EXPORTS_H

#include "plugin_api.h"

// Gives the player filed under `key` in stats->players its starting skill
// values; logs "Coundn't look up player" at message level when there is none.
// `config` is not read.
BRINDLE_EXPORT void skill_plugin_init(HostConfig *config, GameStats *stats, const gchar *key);
// Moves skill value for the event's code between the players the references
// name; every other code changes nothing. Returns nothing, reports nothing.
BRINDLE_EXPORT void skill_plugin_event(HostConfig *config, GameStats *stats, ParsedEvent *event,
                                       PlayerRef *actor, PlayerRef *second);
// For the host; there is nothing to tear down.
BRINDLE_EXPORT void skill_plugin_finish(void);
// The extension of plugin_api.h: from skill_plugin_run_begin until
// skill_plugin_run_end on the same `stats`, players found in its table are
// kept and found again without the table.
BRINDLE_EXPORT void skill_plugin_run_begin(GameStats *stats);
BRINDLE_EXPORT void skill_plugin_run_end(GameStats *stats);

#endif
