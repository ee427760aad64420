// print_event.h: a ParsedEvent printed for diagnosis.
#ifndef BRINDLE_PARSER_PRINT_EVENT_H
#define BRINDLE_PARSER_PRINT_EVENT_H

#include "parsed_event.h"

namespace logscan {

// Prints with g_print "Event: <code>" and then "<text>(<length>)" for each
// of the ten tokens: the text up to its first NUL, the recorded length.
// Nothing between the pieces, no line break, no token_count.
void print_parse_event(const ParsedEvent *event);

}  // namespace logscan

#endif
