// utf8.h: byte-level UTF-8 validation shared by the report writers.
// Tree strings are raw bytes from the logs; both the JSON and the terminal
// writer keep valid sequences and treat every other byte on its own.
#ifndef BRINDLE_HOST_UTF8_H
#define BRINDLE_HOST_UTF8_H

#include <glib.h>

#include <cstddef>
#include <string>

namespace brindle {

// Length (1 to 4) of the well-formed UTF-8 sequence that starts at text[0],
// reading at most `left` bytes, and its code point in *code_point; 0 when
// the bytes there do not start one (a stray continuation byte, a truncated
// sequence, an overlong form, a surrogate or a value above U+10FFFF).
size_t utf8_sequence_length(const unsigned char *text, size_t left, gunichar *code_point);

// `length` bytes of `text` as valid UTF-8: well-formed sequences are kept
// and every other byte becomes U+FFFD on its own. Null text gives "".
std::string to_valid_utf8(const char *text, size_t length);

}  // namespace brindle

#endif
