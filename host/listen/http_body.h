// http_body.h: what a game server POSTs to the collector: a body of log
// lines, in the classic form ("L MM/DD/YYYY - HH:MM:SS: text") or in the
// newer engines' form ("MM/DD/YYYY - HH:MM:SS.mmm - text"), which is turned
// into the classic one so that every reader of the folders takes it as is.
#ifndef BRINDLE_HOST_LISTEN_HTTP_BODY_H
#define BRINDLE_HOST_LISTEN_HTTP_BODY_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace brindle {

// The largest request body the collector takes; a larger one is refused.
constexpr size_t kMaxHttpBody = 1024 * 1024;

// The lines of a body that are kept, and how many were not.
struct HttpBodyLines {
  std::string text;          // whole lines, each ending with '\n'
  uint64_t not_log_text = 0; // neither form, or holding a NUL
  uint64_t too_large = 0;    // longer than a datagram may be (kMaxDatagram)
};

// Reads `size` bytes of `body`: lines end at '\n' (a last line without one
// counts too). A classic line is kept as it is; a line of the newer form
// gets the classic prefix with its milliseconds dropped,
//   "11/17/2026 - 00:14:07.756 - text" -> "L 11/17/2026 - 00:14:07: text",
// and the rest of it as it is. Other lines are dropped and counted.
void read_http_body(const char *body, size_t size, HttpBodyLines *out);

// True for the name a request may give as its path, "/NAME": 1 to 32
// letters, digits, '_' or '-'.
bool valid_http_source(const std::string &name);

}  // namespace brindle

#endif
