// tokenizer.h: parse_line of logscan, which cuts a log line into at most ten
// tokens of a ParsedEvent and has the line classified.
// Not re-entrant: the read position and token counter live at module level.
#ifndef BRINDLE_PARSER_TOKENIZER_H
#define BRINDLE_PARSER_TOKENIZER_H

#include "parsed_event.h"

namespace logscan {

// Skips the time prefix of the NUL-terminated `line`, cuts the body into the
// tokens of `event` and sets `code` and `token_count`. Returns 1 when the
// line was cut and classified (the code may still be EVENT_NONE), 0 when
// rejected: a line end within the prefix, or a token needed for the
// classification missing, unterminated or not closed by ')'. On 0 `code` is
// 0 and `token_count` keeps its earlier value. Token strings are only
// emptied and appended to, never created, replaced or freed. Reads nothing
// past the line's NUL.
int parse_line(const gchar *line, ParsedEvent *event);

}  // namespace logscan

#endif
