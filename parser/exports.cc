// exports.cc: the extern "C" entry points of logscan; they only forward
// into the tokenizer, the timestamp reader, the player splitter and the
// diagnostic print.
#include "parser/exports.h"

#include <type_traits>

#include "parser/player_token.h"
#include "parser/print_event.h"
#include "parser/timestamp.h"
#include "parser/tokenizer.h"

// Callers look these functions up by name and call them through the pointer types, where the
// compiler cannot compare signatures. The asserts make a changed parameter or return type fail the
// build here instead of breaking a call at run time.
static_assert(std::is_same<decltype(&parse_line), ParseLineFn>::value,
              "parse_line must match ParseLineFn");
static_assert(std::is_same<decltype(&parse_player), ParsePlayerFn>::value,
              "parse_player must match ParsePlayerFn");
static_assert(std::is_same<decltype(&parse_timestamp), ParseTimestampFn>::value,
              "parse_timestamp must match ParseTimestampFn");
static_assert(std::is_same<decltype(&is_valid_log), IsValidLogFn>::value,
              "is_valid_log must match IsValidLogFn");
static_assert(std::is_same<decltype(&print_parse_event), PrintParseEventFn>::value,
              "print_parse_event must match PrintParseEventFn");

// `config` is dropped here, so a caller may pass null, as the tests' cut() does.
BRINDLE_EXPORT int parse_line(const gchar *line, ParsedEvent *event, HostConfig * /*config*/) {
  return logscan::parse_line(line, event);
}

BRINDLE_EXPORT int parse_player(GString *token, PlayerRef *ref, HostConfig * /*config*/) {
  return logscan::parse_player(token, ref);
}

BRINDLE_EXPORT int parse_timestamp(const gchar *line, gint32 *out_time,
                                   HostConfig * /*config*/) {
  return logscan::parse_timestamp(line, out_time);
}

// `config` is passed on here, unlike in the three above. The logscan:: prefix is essential: with
// the same parameters, an unqualified call would find this function again and recurse without end.
BRINDLE_EXPORT int is_valid_log(const gchar *line, HostConfig *config) {
  return logscan::is_valid_log(line, config);
}

BRINDLE_EXPORT void print_parse_event(ParsedEvent *event) { logscan::print_parse_event(event); }
