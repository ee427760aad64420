// site_server.h: serves the site folder over HTTP with libsoup, on the GLib
// main loop: GET and HEAD of the files the site wrote (served_file.h), with
// validators, caching, compression and the security headers a static site
// wants; the live match pages and the metrics beside them; and a bounded
// set of connections that no client can hold.
#ifndef BRINDLE_HOST_SERVE_SITE_SERVER_H
#define BRINDLE_HOST_SERVE_SITE_SERVER_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/listen/endpoint.h"

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;
typedef struct _GSocketService GSocketService;
typedef struct _GSocketConnection GSocketConnection;
typedef struct _GSocket GSocket;

namespace brindle {

// A request header block larger than this is refused with 431.
constexpr size_t kMaxRequestHeader = 64 * 1024;

// Whether a client at `address` (as text, without the port) may read
// /metrics: any loopback address (127.0.0.0/8, ::1), and those listed.
bool metrics_client_allowed(const std::string &address, const std::vector<std::string> &listed);

struct SiteServerConfig {
  std::string root;              // the site folder (OUT_DIR)
  bool gzip = false;             // serve FILE.gz to clients that take gzip
  unsigned max_connections = 256;
  unsigned idle_seconds = 30;    // without a complete request
  std::vector<std::string> metrics_from;  // addresses besides loopback
};

// What the server shows beside the files; each may be empty.
struct SiteServerParts {
  // True while a match is being played: the index then links live.html.
  std::function<bool()> live_running;
  // live.html and live.json as they stand, and the seconds between reads.
  std::function<std::string()> live_html;
  std::function<std::string()> live_json;
  unsigned live_seconds = 15;
  // The metrics' text, and where each reply's status is counted.
  std::function<std::string()> metrics;
  std::function<void(unsigned)> count_reply;
};

class SiteServer {
 public:
  SiteServer(SiteServerConfig config, SiteServerParts parts);
  ~SiteServer();
  SiteServer(const SiteServer &) = delete;
  SiteServer &operator=(const SiteServer &) = delete;

  // Listens on `bind` in the thread's default main context; *bound is the
  // address bound. False with the reason in *error.
  bool start(const Endpoint &bind, Endpoint *bound, std::string *error);
  // Takes no new connection and closes the open ones.
  void stop();

  size_t connections() const { return connections_.size(); }

  // For libsoup's and GIO's callbacks.
  void take_connection(GSocketConnection *connection);
  void connection_gone(GSocketConnection *connection);
  void request_done(SoupServerMessage *message);
  void handle(SoupServerMessage *message, const char *path);
  void sweep_idle();
  void reply(SoupServerMessage *message, unsigned status);

 private:
  struct Connection {
    GSocketConnection *connection = nullptr;
    std::string address;   // the client's, without the port
    std::string peer;      // the client's address and port
    int64_t idle_since = 0;  // monotonic microseconds
    bool busy = false;       // a request is being answered
  };

  // Closes the connection that has waited longest for a request, among
  // those of `address` (empty: all). False when every one is busy.
  bool close_longest_idle(const std::string &address);
  void forget(std::map<GSocketConnection *, Connection>::iterator at);
  Connection *find(SoupServerMessage *message);
  void serve_file(SoupServerMessage *message, const std::string &path, bool head);
  bool metrics_allowed(SoupServerMessage *message) const;

  SiteServerConfig config_;
  SiteServerParts parts_;
  SoupServer *server_ = nullptr;
  GSocketService *service_ = nullptr;
  unsigned sweep_source_ = 0;
  std::map<GSocketConnection *, Connection> connections_;
};

}  // namespace brindle

#endif
