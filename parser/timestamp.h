// timestamp.h: the time prefix of a log line as a calendar time, and the
// acceptance of a log file by its first line.
// Not re-entrant: the broken-down time and the log time live at module level.
#ifndef BRINDLE_PARSER_TIMESTAMP_H
#define BRINDLE_PARSER_TIMESTAMP_H

#include <ctime>

#include "host_config.h"

namespace logscan {

// Converts the prefix "L MM/DD/YYYY - hh:mm:ss: " of `line`, read as local
// time with mktime's normalisation (month 13 is January of the next year).
// Returns 0 and leaves *out_time alone when the line does not begin with
// "L "; otherwise stores the time, or -1 when it is not within
// 0..2147483647, and returns 1 for a valid time, 0 for -1. Field ranges are
// not checked. A field whose column lies beyond the end of a short line
// counts as a field without digits, i.e. 0; nothing past the NUL is read.
int parse_timestamp(const gchar *line, gint32 *out_time);

// Returns 1 when a file whose first line is `line` is to be read: its prefix
// converts, columns 34..40 hold "started", and its month lies at most
// config->max_log_age_months months (modulo 12) before the month of `now`,
// both in local time. Returns 0 otherwise, also for a line shorter than 41
// bytes. Writes no messages.
int is_valid_log_at(const gchar *line, const HostConfig *config, std::time_t now);

// is_valid_log_at with the current time.
int is_valid_log(const gchar *line, const HostConfig *config);

}  // namespace logscan

#endif
