// when.h: the times a period is given by (--since, --until, the site's
// periods): local dates and times, or counts of days, weeks and calendar
// months back from now, and the clock that "now" is read from.
#ifndef BRINDLE_HOST_LISTING_WHEN_H
#define BRINDLE_HOST_LISTING_WHEN_H

#include <ctime>
#include <string>

namespace brindle {

// The accepted forms, for a usage message.
extern const char *const kWhenForms;

// Reads WHEN, local time:
//   YYYY-MM-DD              that day's midnight
//   YYYY-MM-DD HH:MM[:SS]   that moment (a moment a clock change skips is
//                           taken as the local time mktime makes of it)
//   Nd, Nw, Nm              N days, weeks or calendar months before `now`,
//                           at the same clock time (a day in a month too
//                           short for it is that month's last day)
//   today, yesterday        midnight of today, of the day before
// Returns true with the calendar time in *out; false with a message that
// names the text and shows the accepted forms in *error.
bool parse_when(const std::string &text, std::time_t now, std::time_t *out,
                std::string *error);

// A relative form (Nd, Nw, Nm): true with its time before `now` in *out.
// Used for the site's periods, which are lengths, not dates.
bool parse_period_length(const std::string &text, std::time_t now, std::time_t *out);

// The moment `length` (a relative form) before `moment`.
std::time_t period_start(const std::string &length, std::time_t moment);

// Now: the clock, or BRINDLE_NOW when it is set to a count of seconds since
// 1970-01-01 00:00:00 UTC (a test seam, like BRINDLE_PROGRESS_AFTER_MS).
std::time_t host_now();

}  // namespace brindle

#endif
