// plain_cut.h: the line cutter's rules read one byte at a time, without
// block compares or moves: the model the tokenizer's tests and the line
// fuzzer hold parse_line against. Not part of the plug-in.
#ifndef BRINDLE_PARSER_PLAIN_CUT_H
#define BRINDLE_PARSER_PLAIN_CUT_H

#include <string>
#include <vector>

#include "parsed_event.h"

namespace logscan {

// What parse_line leaves in a record: its result, the code, the token
// count (only on a result of 1; 0 otherwise) and all ten tokens' bytes.
struct PlainCut {
  int result = 0;
  gint32 code = EVENT_NONE;
  guint32 token_count = 0;
  std::vector<std::string> tokens = std::vector<std::string>(PARSED_EVENT_TOKENS);

  bool operator==(const PlainCut &other) const {
    return result == other.result && code == other.code && token_count == other.token_count &&
           tokens == other.tokens;
  }
};

// Cuts the NUL-terminated `line` by the rules, a byte at a time.
PlainCut plain_cut(const char *line);

// What parse_line left in `event` after returning `result`, in the same
// form (the count only when the result is 1).
PlainCut cut_of(int result, const ParsedEvent &event);

}  // namespace logscan

#endif
