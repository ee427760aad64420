// print_event.cc: the diagnostic print of a ParsedEvent.
#include "parser/print_event.h"

namespace logscan {

void print_parse_event(const ParsedEvent *event) {
  g_print("Event: %d", event->code);
  for (const GString *token : event->tokens) {
    // A token cut by parse_player prints as its name with its old length.
    g_print("%s(%d)", token->str, static_cast<int>(token->len));
  }
}

}  // namespace logscan
