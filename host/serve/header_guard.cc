// header_guard.cc: the input stream that bounds header blocks.
#include "host/serve/header_guard.h"

#include <cstring>

namespace {

// Wraps a connection's input so that a header block longer than a limit is answered with a 431
// reply instead of being passed on. Blocking and nonblocking reads both fetch from the base stream
// and hand the bytes to count(), which tracks the distance since the last blank line. Once the
// limit is passed, tripped stays set for the life of the stream, and both read paths discard what
// arrives until the base stream ends or fails. The parent instance must stay the first member,
// since the callbacks cast the stream pointer straight to this struct.
struct BrindleHeaderGuard {
  GFilterInputStream parent;
  GOutputStream *reply;  // the connection's output, for the refusal
  GSocket *socket;
  size_t limit;
  size_t in_header;      // bytes of the current header block so far
  unsigned tail;         // how much of "\r\n\r\n" the last bytes matched
  gboolean tripped;
};

struct BrindleHeaderGuardClass {
  GFilterInputStreamClass parent_class;
};

void pollable_init(GPollableInputStreamInterface *iface);

G_DEFINE_TYPE_WITH_CODE(BrindleHeaderGuard, brindle_header_guard, G_TYPE_FILTER_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_INPUT_STREAM, pollable_init))

constexpr char kRefusal[] =
    "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Type: text/plain\r\n"
    "Content-Length: 32\r\nConnection: close\r\n\r\nRequest header fields too large\n";

GInputStream *base_of(BrindleHeaderGuard *guard) {
  return g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(guard));
}

// Counts what was read; true when the bound was passed (the refusal is
// then sent).
bool count(BrindleHeaderGuard *guard, const char *data, gssize got) {
  // The match position is kept in the guard between calls, so an end mark split over two reads is
  // still found: a read ending in "\r\n" leaves tail at 2, and a next one starting with "\r\n"
  // brings it to 4.
  static const char kEnd[] = "\r\n\r\n";
  for (gssize i = 0; i < got; i++) {
    char c = data[i];
    // "\n\n" ends a block too, as libsoup reads it.
    if (c == kEnd[guard->tail]) {
      guard->tail++;
    } else if (c == '\n' && guard->tail == 1) {
      guard->tail = 4;
    } else {
      // A '\r' that breaks one match may begin another: in "\r\r\n\r\n" the second '\r' sets tail
      // back to 1 and the rest completes the mark.
      guard->tail = c == '\r' ? 1 : 0;
    }
    if (guard->tail == 4) {
      // The next block starts from zero, and the byte that completes the mark is not counted.
      guard->in_header = 0;
      guard->tail = 0;
      continue;
    }
    // Exactly limit bytes are allowed: with a limit of 5, "abcde" passes and a sixth byte trips
    // the guard.
    if (++guard->in_header > guard->limit) {
      guard->tripped = TRUE;
      // The size leaves out the literal's closing NUL, which would otherwise follow the 32 bytes
      // of body announced. Write errors are ignored, as the connection is given up either way.
      g_output_stream_write_all(guard->reply, kRefusal, sizeof kRefusal - 1, nullptr, nullptr,
                                nullptr);
      g_output_stream_flush(guard->reply, nullptr, nullptr);
      // The client reads the refusal and the end while the rest of what it
      // sends is drained; a close with unread input would reset the
      // connection and lose the reply.
      g_socket_shutdown(guard->socket, FALSE, TRUE, nullptr);
      return true;
    }
  }
  return false;
}

// After a trip the loop keeps reading into the caller's buffer and discarding, so the caller gets
// only the base stream's end or error. The call can therefore block for as long as the client
// keeps sending.
gssize guard_read(GInputStream *stream, void *buffer, gsize size, GCancellable *cancellable,
                  GError **error) {
  BrindleHeaderGuard *guard = reinterpret_cast<BrindleHeaderGuard *>(stream);
  for (;;) {
    gssize got = g_input_stream_read(base_of(guard), buffer, size, cancellable, error);
    if (!guard->tripped && got > 0) count(guard, static_cast<const char *>(buffer), got);
    if (!guard->tripped || got <= 0) return guard->tripped && got > 0 ? 0 : got;
  }
}

// The other pollable callbacks cast the base stream without this check, so they may be used only
// when this returns true.
gboolean guard_can_poll(GPollableInputStream *stream) {
  GInputStream *base = base_of(reinterpret_cast<BrindleHeaderGuard *>(stream));
  return G_IS_POLLABLE_INPUT_STREAM(base) &&
         g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(base));
}

gboolean guard_is_readable(GPollableInputStream *stream) {
  BrindleHeaderGuard *guard = reinterpret_cast<BrindleHeaderGuard *>(stream);
  return g_pollable_input_stream_is_readable(G_POLLABLE_INPUT_STREAM(base_of(guard)));
}

GSource *guard_create_source(GPollableInputStream *stream, GCancellable *cancellable) {
  BrindleHeaderGuard *guard = reinterpret_cast<BrindleHeaderGuard *>(stream);
  GSource *base = g_pollable_input_stream_create_source(G_POLLABLE_INPUT_STREAM(base_of(guard)),
                                                        cancellable);
  // The base source does the waiting, but the wrapper makes the callback receive the guard as its
  // stream. The wrapper holds its own reference to the child, so ours is dropped.
  GSource *source = g_pollable_source_new_full(stream, base, cancellable);
  g_source_unref(base);
  return source;
}

gssize guard_read_nonblocking(GPollableInputStream *stream, void *buffer, gsize size,
                              GError **error) {
  BrindleHeaderGuard *guard = reinterpret_cast<BrindleHeaderGuard *>(stream);
  // Taken before count() can set the flag; once it is true, count() is skipped and the refusal is
  // not sent twice.
  bool was_tripped = guard->tripped;
  gssize got = g_pollable_input_stream_read_nonblocking(G_POLLABLE_INPUT_STREAM(base_of(guard)),
                                                        buffer, size, nullptr, error);
  // Zero is the end of the stream, and a negative result already carries the base stream's error.
  if (got <= 0) return got;
  if (!was_tripped && !count(guard, static_cast<const char *>(buffer), got)) return got;
  // Refused: what comes is drained and dropped until the client ends.
  g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK, "draining");
  return -1;
}

void pollable_init(GPollableInputStreamInterface *iface) {
  iface->can_poll = guard_can_poll;
  iface->is_readable = guard_is_readable;
  iface->create_source = guard_create_source;
  iface->read_nonblocking = guard_read_nonblocking;
}

// Dispose can run more than once on an object; g_clear_object nulls each pointer, so a second pass
// releases nothing twice.
void guard_dispose(GObject *object) {
  BrindleHeaderGuard *guard = reinterpret_cast<BrindleHeaderGuard *>(object);
  g_clear_object(&guard->reply);
  g_clear_object(&guard->socket);
  G_OBJECT_CLASS(brindle_header_guard_parent_class)->dispose(object);
}

void brindle_header_guard_class_init(BrindleHeaderGuardClass *klass) {
  G_OBJECT_CLASS(klass)->dispose = guard_dispose;
  G_INPUT_STREAM_CLASS(klass)->read_fn = guard_read;
}

// These are placeholders: guard_headers must set reply, socket and limit before the first read, as
// a limit of 0 would trip on the first byte.
void brindle_header_guard_init(BrindleHeaderGuard *guard) {
  guard->reply = nullptr;
  guard->socket = nullptr;
  guard->limit = 0;
  guard->in_header = 0;
  guard->tail = 0;
  guard->tripped = FALSE;
}

}  // namespace

namespace brindle {

GIOStream *guard_headers(GSocketConnection *connection, size_t limit) {
  GInputStream *input = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  GOutputStream *output = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  BrindleHeaderGuard *guard = static_cast<BrindleHeaderGuard *>(
      g_object_new(brindle_header_guard_get_type(), "base-stream", input, nullptr));
  guard->reply = G_OUTPUT_STREAM(g_object_ref(output));
  guard->socket = G_SOCKET(g_object_ref(g_socket_connection_get_socket(connection)));
  guard->limit = limit;
  GIOStream *stream = g_simple_io_stream_new(G_INPUT_STREAM(guard), output);
  // The new stream holds its own reference to the guard, so dropping this one leaves the stream as
  // its owner; the caller owns the stream.
  g_object_unref(guard);
  return stream;
}

}  // namespace brindle
