// first_line.h: why logscan's acceptance test rejected a file's first line,
// told by asking logscan itself (its time conversion, its acceptance with
// every age allowed, its line classification) and by the file's first
// bytes. Diagnostic only: whether a file is read is the run's verdict.
#ifndef BRINDLE_HOST_FIRST_LINE_H
#define BRINDLE_HOST_FIRST_LINE_H

#include <gmodule.h>

#include <ctime>
#include <string>

#include "host/check/check_report.h"
#include "plugin_api.h"

namespace brindle {

// The logscan exports the diagnosis calls.
struct FirstLineParser {
  IsValidLogFn is_valid_log = nullptr;
  ParseTimestampFn parse_timestamp = nullptr;
  ParseLineFn parse_line = nullptr;
};

// Binds them from the real logscan. Returns false with GModule's reason in
// *error when one is missing.
bool bind_first_line_parser(GModule *logscan, FirstLineParser *parser, std::string *error);

struct FirstLineVerdict {
  SkipReason reason = SkipReason::kBadTime;
  std::string detail;
  std::string hint;  // empty when no cause is recognised
};

// Why is_valid_log rejected `line`, a file's first line as a run reads it:
// kBadTime when logscan converts no time from it, kTooOld when logscan
// accepts it once any age is allowed, else kNotLogStart. `head` holds the
// file's first bytes (at most 512) for the hints; `now` is the clock the
// too-old explanation compares with. Not re-entrant (logscan is not), and
// never to be called while a run is going on.
FirstLineVerdict explain_rejected_first_line(const FirstLineParser &parser, const char *line,
                                             const std::string &head, const HostConfig *config,
                                             std::time_t now);

// The same for a line that the run's is_valid_log rejected, the run having
// read first lines with accept_partial_logs `partial_logs`: logscan is
// asked about the line it was handed (log_dialect.h, first_line_as_read).
// With the option off, a file that it would read gets kPartialLogsHint
// (after the hint it has, if any).
FirstLineVerdict explain_first_line(const FirstLineParser &parser, const char *line,
                                    bool partial_logs, const std::string &head,
                                    const HostConfig *config, std::time_t now);
extern const char kPartialLogsHint[];

// A recognisable cause in a file's first bytes: a UTF-8 byte-order mark,
// UTF-16, or binary content. Empty when there is none.
std::string hint_from_bytes(const std::string &head);

}  // namespace brindle

#endif
