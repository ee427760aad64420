// http_receiver.h: the collector's HTTP side, for game servers that POST
// their log to a URL. libsoup's server on the GLib main loop reads the
// requests; this decides what they may do and hands the bodies to the
// collector:
//   POST /NAME[?secret=S] with a body of log lines -> 200 once written;
//   404 for a path that is no source name (or one not listed), 401 for a
//   wrong or missing secret (?secret= or "Authorization: Bearer S"), 405 for
//   any other method, 413 for a body over kMaxHttpBody, 503 when the lines
//   could not be written. At most kMaxConnections connections at once; one
//   idle for kConnectionIdleSeconds is closed.
#ifndef BRINDLE_HOST_LISTEN_HTTP_RECEIVER_H
#define BRINDLE_HOST_LISTEN_HTTP_RECEIVER_H

#include <set>
#include <string>

#include "host/listen/collector.h"
#include "host/listen/endpoint.h"

typedef struct _SoupServer SoupServer;
typedef struct _GSocketService GSocketService;
typedef struct _GSocketConnection GSocketConnection;

namespace brindle {

constexpr int kMaxConnections = 64;
constexpr unsigned kConnectionIdleSeconds = 60;

// A socket service listening on `bind` (port 0: one the system chooses)
// with room for `backlog` connections waiting; *bound is the address
// bound. Null with "cannot WHAT on ADDR:PORT: reason" in *error.
GSocketService *listen_stream(const Endpoint &bind, int backlog, const std::string &what,
                              Endpoint *bound, std::string *error);

class HttpReceiver {
 public:
  explicit HttpReceiver(Collector *collector) : collector_(collector) {}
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

  // For libsoup's and GIO's callbacks.
  bool take_connection(GSocketConnection *connection);
  void connection_gone(GSocketConnection *connection);
  Collector *collector() const { return collector_; }

 private:
  Collector *collector_;
  SoupServer *server_ = nullptr;
  GSocketService *service_ = nullptr;
  std::set<GSocketConnection *> connections_;  // weak: each one alive
};

}  // namespace brindle

#endif
