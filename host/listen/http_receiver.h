// http_receiver.h: the collector's HTTP side, for game servers that POST
// their log to a URL. libsoup's server on the GLib main loop reads the
// requests; this decides what they may do and hands the bodies to the
// collector:
//   POST /NAME[?secret=S] with a body of log lines -> 200 once written;
//   404 for a path that is no source name (or one not listed), 401 for a
//   wrong or missing secret (?secret= or "Authorization: Bearer S"), 405 for
//   any other method, 413 for a body over kMaxHttpBody, 503 when the lines
//   could not be written. The collector accepts the connections itself, so
//   that running out of file descriptors pauses accepting for a second
//   rather than spinning, and keeps them by the rules of connection_table.h;
//   a connection stays open after a reply unless it says "Connection:
//   close", and pipelined requests are answered in order.
#ifndef BRINDLE_HOST_LISTEN_HTTP_RECEIVER_H
#define BRINDLE_HOST_LISTEN_HTTP_RECEIVER_H

#include <cstdint>
#include <map>
#include <string>

#include "host/listen/collector.h"
#include "host/listen/connection_table.h"
#include "host/listen/endpoint.h"

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;
typedef struct _GSocket GSocket;
typedef struct _GSocketConnection GSocketConnection;
typedef struct _GSocketService GSocketService;

namespace brindle {

constexpr int kMaxConnections = 64;
// A connection in the middle of a request that goes quiet this long is
// closed (before its headers, kHeadersWithinUs holds).
constexpr unsigned kConnectionIdleSeconds = 60;

// A socket service listening on `bind` (port 0: one the system chooses)
// with room for `backlog` connections waiting; *bound is the address
// bound. Null with "cannot WHAT on ADDR:PORT: reason" in *error.
GSocketService *listen_stream(const Endpoint &bind, int backlog, const std::string &what,
                              Endpoint *bound, std::string *error);

class HttpReceiver {
 public:
  // At most `max_connections` at once (see connection_table.h for who
  // gets a place).
  explicit HttpReceiver(Collector *collector, int max_connections = kMaxConnections)
      : collector_(collector), table_(static_cast<size_t>(max_connections)) {}
  // Closes every connection.
  ~HttpReceiver();
  HttpReceiver(const HttpReceiver &) = delete;
  HttpReceiver &operator=(const HttpReceiver &) = delete;

  // Listens on `bind` (port 0: one the system chooses) within the thread's
  // default GLib main context; *bound is the address bound. False with the
  // reason in *error.
  bool start(const Endpoint &bind, Endpoint *bound, std::string *error);
  // Takes no new connection and closes the open ones.
  void stop();

  // For the callbacks of the main loop and of libsoup.
  void accept_waiting();
  void resume_accepting();
  void close_overdue();
  void headers_done(SoupServerMessage *message);
  void replied(SoupServerMessage *message);
  void connection_gone(GSocketConnection *connection);
  Collector *collector() const { return collector_; }
  // Every reply says "Connection: close" (libsoup could not be made to
  // keep connections open).
  bool closes_every_connection() const { return !persistent_; }

 private:
  struct Connection {
    GSocket *socket = nullptr;  // owned by the connection
    std::string remote;         // ADDR:PORT, how libsoup's messages name it
  };

  void take(int fd, const Endpoint &peer);
  void close_connection(uintptr_t id);
  uintptr_t id_of(SoupServerMessage *message) const;

  Collector *collector_;
  ConnectionTable table_;
  SoupServer *server_ = nullptr;
  int listen_fd_ = -1;
  unsigned accept_watch_ = 0;   // GLib source of listen_fd_, 0 while paused
  unsigned resume_timer_ = 0;
  unsigned overdue_timer_ = 0;
  bool persistent_ = false;
  int64_t last_descriptor_message_us_ = -1;
  std::map<uintptr_t, Connection> connections_;  // by GSocketConnection; weak, each alive
  std::map<std::string, uintptr_t> by_remote_;
};

}  // namespace brindle

#endif
