// parse_observer_module.cc: libparse_observer, loaded by tallier in place of
// logscan. Forwards every parser export to the real logscan, through the
// host's log dialect when it has one, and calls the host's callbacks after
// each (observer_api.h).
#include "brindle_export.h"
#include "host/observe/bind_symbol.h"
#include "host/observe/log_dialect.h"
#include "host/observe/observer_api.h"
#include "plugin_api.h"

namespace {

// Holds the real parser's functions and the attached observer as one value, so both are replaced
// together. A null function pointer here is what the exports below take as not attached.
struct Bound : brindle::ParserExports {
  ParseObserver observer{};
  brindle::LogDialect *dialect = nullptr;
};

Bound bound;

}  // namespace

BRINDLE_EXPORT int attach_parse_observer(const ParseObserver *observer) {
  // Dropping the old binding first means that a failed attach leaves the module detached, not
  // still forwarding to the previous parser.
  bound = Bound();
  // A null observer is a successful detach and returns 1; an observer with a null parser returns
  // 0.
  if (observer == nullptr || observer->parser == nullptr) return observer == nullptr;
  Bound next;
  // The copy is shallow: what context and dialect point to must stay valid until the next attach
  // or detach.
  next.observer = *observer;
  next.dialect = static_cast<brindle::LogDialect *>(observer->dialect);
  // Binds into next, so a parser that lacks an export never leaves bound half filled.
  if (!brindle::bind_parser_exports(observer->parser, &next)) return 0;
  bound = next;
  return 1;
}

BRINDLE_EXPORT void print_parse_event(ParsedEvent *event) {
  if (bound.print_parse_event != nullptr) bound.print_parse_event(event);
}

BRINDLE_EXPORT int is_valid_log(const gchar *line, HostConfig *config) {
  if (bound.is_valid_log == nullptr) return 0;
  // Only the real function gets the dialect's line; the callback below still gets the caller's.
  const gchar *read = bound.dialect == nullptr ? line : bound.dialect->first_line_for(line);
  int result = bound.is_valid_log(read, config);
  if (bound.observer.after_is_valid_log != nullptr) {
    bound.observer.after_is_valid_log(bound.observer.context, line, result);
  }
  return result;
}

BRINDLE_EXPORT int parse_timestamp(const gchar *line, gint32 *out_time, HostConfig *config) {
  if (bound.parse_timestamp == nullptr) return 0;
  const gchar *read = bound.dialect == nullptr ? line : bound.dialect->timestamp_line_for(line);
  int result = bound.parse_timestamp(read, out_time, config);
  if (bound.observer.after_parse_timestamp != nullptr) {
    bound.observer.after_parse_timestamp(bound.observer.context, line, out_time, result);
  }
  return result;
}

BRINDLE_EXPORT int parse_line(const gchar *line, ParsedEvent *event, HostConfig *config) {
  if (bound.parse_line == nullptr) return 0;
  brindle::LogDialect *dialect = bound.dialect;
  // The dialect receives the real call as a function, so it can act both before and after it, and
  // its return value becomes the result.
  int result = dialect == nullptr
                   ? bound.parse_line(line, event, config)
                   : dialect->read_line(line, event, [config](const gchar *read, ParsedEvent *e) {
                       return bound.parse_line(read, e, config);
                     });
  if (bound.observer.after_parse_line != nullptr) {
    bound.observer.after_parse_line(bound.observer.context, line, event, result);
  }
  return result;
}

BRINDLE_EXPORT int parse_player(GString *token, PlayerRef *ref, HostConfig *config) {
  if (bound.parse_player == nullptr) return 0;
  int result = bound.parse_player(token, ref, config);
  if (bound.observer.after_parse_player != nullptr) {
    // Unlike in the other exports, the callback's return value replaces the result, so a callback
    // that only watches must hand back the result it was given, failures included.
    result = bound.observer.after_parse_player(bound.observer.context, token, ref, result);
  }
  return result;
}
