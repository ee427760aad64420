// comment_heads.h: files that begin with comment lines ('#') before their
// first timed line, which accept_partial_logs reads from that line on.
#ifndef BRINDLE_HOST_COMMENT_HEADS_H
#define BRINDLE_HOST_COMMENT_HEADS_H

#include <string>
#include <vector>

#include "host/observe/log_dialect.h"

namespace brindle {

// Notes with the dialect, for each of `paths` whose first line (as the
// engine reads it, 511 bytes at most, after a byte-order mark) begins with
// '#', its first line that does not.
void note_comment_heads(const std::vector<std::string> &paths, LogDialect *dialect);

}  // namespace brindle

#endif
