// bind_symbol.h: finding a plug-in's export by name, for the observer
// modules that forward to the real plug-ins.
#ifndef BRINDLE_HOST_BIND_SYMBOL_H
#define BRINDLE_HOST_BIND_SYMBOL_H

#include <gmodule.h>

#include "plugin_api.h"

namespace brindle {

// Stores the address of `name` in *out as a function pointer of type Fn.
// Returns false, leaving *out alone, when the module lacks it.
template <typename Fn>
bool bind_symbol(GModule *module, const char *name, Fn *out) {
  gpointer address = nullptr;
  if (!g_module_symbol(module, name, &address) || address == nullptr) return false;
  *out = reinterpret_cast<Fn>(address);
  return true;
}

// The log parser's five exports, as a module that stands in for it
// forwards them.
struct ParserExports {
  PrintParseEventFn print_parse_event = nullptr;
  IsValidLogFn is_valid_log = nullptr;
  ParseTimestampFn parse_timestamp = nullptr;
  ParseLineFn parse_line = nullptr;
  ParsePlayerFn parse_player = nullptr;
};

// Binds all five from `parser`. Returns false when one is missing.
inline bool bind_parser_exports(GModule *parser, ParserExports *out) {
  return bind_symbol(parser, "print_parse_event", &out->print_parse_event) &&
         bind_symbol(parser, "is_valid_log", &out->is_valid_log) &&
         bind_symbol(parser, "parse_timestamp", &out->parse_timestamp) &&
         bind_symbol(parser, "parse_line", &out->parse_line) &&
         bind_symbol(parser, "parse_player", &out->parse_player);
}

}  // namespace brindle

#endif
