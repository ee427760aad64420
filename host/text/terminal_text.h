// terminal_text.h: log text made safe for a terminal, and its width there.
// Names come from game logs and may hold any byte; nothing of them reaches
// the terminal raw except valid, printable UTF-8.
#ifndef BRINDLE_HOST_TERMINAL_TEXT_H
#define BRINDLE_HOST_TERMINAL_TEXT_H

#include <cstddef>
#include <string>

namespace brindle {

// `length` bytes of `text` with valid printable UTF-8 kept; a control byte
// (below 0x20, or 0x7F) or a byte outside a valid sequence becomes \xNN and
// a C1 control character becomes \u00NN. Null text gives "(null)".
std::string terminal_safe(const char *text, size_t length);
std::string terminal_safe(const char *text);

// Columns that valid UTF-8 `text` takes on a terminal: one per character,
// two for a wide (East Asian) one, none for a combining mark.
size_t display_width(const std::string &text);

// `text` (valid UTF-8) cut to at most `width` columns, the last one a '~'
// when cut, then padded with spaces to `width` on the right (left-aligned)
// or on the left (right-aligned).
std::string fit_columns(const std::string &text, size_t width, bool align_right);

// The columns of the terminal that `fd` writes to; 0 when it is not a
// terminal or does not say.
size_t terminal_columns(int fd);

}  // namespace brindle

#endif
