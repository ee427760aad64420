// json_strict.h: a strict JSON checker for the report the fuzzers render:
// one value, RFC 8259 grammar, valid UTF-8, paired surrogate escapes and
// no key twice in one object.
#ifndef BRINDLE_FUZZ_JSON_STRICT_H
#define BRINDLE_FUZZ_JSON_STRICT_H

#include <string>

namespace json_strict {

// True when `text` is exactly one JSON value with optional surrounding
// whitespace. On false, *error (when given) says what and at which byte.
// Nesting deeper than 256 levels is rejected rather than recursed into.
bool valid(const std::string &text, std::string *error = nullptr);

}  // namespace json_strict

#endif
