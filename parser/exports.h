// exports.h: the extern "C" entry points of logscan, as tallier finds them
// by name in the parser module (types in plugin_api.h). One call at a time
// per process; none of them is re-entrant. None writes a message.
#ifndef BRINDLE_PARSER_EXPORTS_H
#define BRINDLE_PARSER_EXPORTS_H

#include "plugin_api.h"

// Cuts and classifies one log line into `event`: 1 when cut (code may be
// 0), 0 when rejected (code 0, token_count untouched). `config` is not read.
BRINDLE_EXPORT int parse_line(const gchar *line, ParsedEvent *event, HostConfig *config);
// Splits a player token in place into `ref`: 1 on success, 0 with `ref`
// untouched. `config` is not read.
BRINDLE_EXPORT int parse_player(GString *token, PlayerRef *ref, HostConfig *config);
// The line's time prefix as calendar time: 1 valid, 0 otherwise (-1 stored
// unless the line does not begin with "L "). `config` is not read.
BRINDLE_EXPORT int parse_timestamp(const gchar *line, gint32 *out_time, HostConfig *config);
// 1 when a file with this first line is to be read, judged by its "started"
// word and config->max_log_age_months; 0 to skip it.
BRINDLE_EXPORT int is_valid_log(const gchar *line, HostConfig *config);
// Prints the event with g_print, for diagnosis.
BRINDLE_EXPORT void print_parse_event(ParsedEvent *event);

#endif
