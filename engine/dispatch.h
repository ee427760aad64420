// dispatch.h: routes one recognised line by its event code to its handler
// and, for most events, on to the skill plug-in.
#ifndef BRINDLE_ENGINE_DISPATCH_H
#define BRINDLE_ENGINE_DISPATCH_H

#include "plugin_api.h"

namespace tallier {

// Handles `event`, which parse_line filled from `line`. An event with too few
// tokens, a player token that does not split, an empty weapon or damage
// token, or a rejected time prefix is dropped without a message.
void dispatch_event(const gchar *line, ParsedEvent *event);

// The integer that atoi reads from the token's text after `skip` bytes;
// reads only within the token and saturates at the 32-bit bounds.
gint32 token_int(const GString *token, gsize skip);
// The number that atof reads from the token's text after `skip` bytes,
// narrowed to float; reads only within the token.
gfloat token_float(const GString *token, gsize skip);

}  // namespace tallier

#endif
