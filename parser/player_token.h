// player_token.h: splits a player token "name<team>" into a PlayerRef,
// cutting the token's text in place.
#ifndef BRINDLE_PARSER_PLAYER_TOKEN_H
#define BRINDLE_PARSER_PLAYER_TOKEN_H

#include "parsed_event.h"

namespace logscan {

// Returns 1 and fills all four fields of *ref: `name` is the text before
// the token's last '<', `team` the text between it and the final '>' (null
// when empty), both pointing into the token; `aux_id` "417" and `id`
// "40417" are constants of the library. Returns 0, leaving *ref alone, for
// an empty token, one not ending in '>', or one without a '<' after its
// first byte. The final '>' is overwritten with NUL as soon as it is seen,
// also when the call then fails; the '<' too on success. The token's
// recorded length never changes.
int parse_player(GString *token, PlayerRef *ref);

}  // namespace logscan

#endif
