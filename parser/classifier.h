// classifier.h: the decision tables that turn a line's deciding token into
// an event code, by single bytes at fixed indices and a few lengths.
#ifndef BRINDLE_PARSER_CLASSIFIER_H
#define BRINDLE_PARSER_CLASSIFIER_H

#include "parsed_event.h"

namespace logscan {

// Each returns the EventCode for the deciding token, EVENT_NONE (0) when no
// test holds. A test of an index not below the token's length fails; the
// token is only read.

// Player line: token 1, the verb after the quoted player.
gint32 classify_player_line(const GString *verb);
// Team line: token 2, by its first byte.
gint32 classify_team_line(const GString *word);
// Plain line: token 0.
gint32 classify_plain_line(const GString *word);

}  // namespace logscan

#endif
