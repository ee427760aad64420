// header_guard.h: a connection's input as libsoup reads it, with a bound
// on the size of each request's header block. libsoup alone would drop a
// connection whose header grows too large without a word; this answers it
// with 431 and ends the stream.
#ifndef BRINDLE_HOST_SERVE_HEADER_GUARD_H
#define BRINDLE_HOST_SERVE_HEADER_GUARD_H

#include <gio/gio.h>

#include <cstddef>

namespace brindle {

// A stream over `connection` for soup_server_accept_iostream: reads pass
// through while each header block (up to its empty line) stays within
// `limit` bytes; beyond it "431 Request Header Fields Too Large" is
// written to the client and the input ends.
GIOStream *guard_headers(GSocketConnection *connection, size_t limit);

}  // namespace brindle

#endif
