// line_count_module.cc: libline_count (line_count_api.h). Each export
// forwards in a tail call; parse_line counts first.
#include <atomic>

#include "brindle_export.h"
#include "host/observe/bind_symbol.h"
#include "host/progress/line_count_api.h"

namespace {

brindle::ParserExports bound;

// Only the engine's thread writes, so a relaxed load and store is enough
// (and cheaper than an atomic increment); the progress thread reads.
std::atomic<guint64> lines{0};

}  // namespace

BRINDLE_EXPORT int attach_line_count(GModule *parser) {
  bound = brindle::ParserExports();
  lines.store(0, std::memory_order_relaxed);
  if (parser == nullptr) return 1;
  brindle::ParserExports next;
  if (!brindle::bind_parser_exports(parser, &next)) return 0;
  bound = next;
  return 1;
}

BRINDLE_EXPORT guint64 line_count(void) { return lines.load(std::memory_order_relaxed); }

BRINDLE_EXPORT void print_parse_event(ParsedEvent *event) {
  if (bound.print_parse_event != nullptr) bound.print_parse_event(event);
}

BRINDLE_EXPORT int is_valid_log(const gchar *line, HostConfig *config) {
  return bound.is_valid_log != nullptr ? bound.is_valid_log(line, config) : 0;
}

BRINDLE_EXPORT int parse_timestamp(const gchar *line, gint32 *out_time, HostConfig *config) {
  return bound.parse_timestamp != nullptr ? bound.parse_timestamp(line, out_time, config) : 0;
}

BRINDLE_EXPORT int parse_line(const gchar *line, ParsedEvent *event, HostConfig *config) {
  if (bound.parse_line == nullptr) return 0;
  lines.store(lines.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  return bound.parse_line(line, event, config);
}

BRINDLE_EXPORT int parse_player(GString *token, PlayerRef *ref, HostConfig *config) {
  return bound.parse_player != nullptr ? bound.parse_player(token, ref, config) : 0;
}
