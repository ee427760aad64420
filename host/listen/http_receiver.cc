// http_receiver.cc: log lines POSTed over HTTP, through libsoup's server.
#include "host/listen/http_receiver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "host/listen/http_body.h"
#include "host/platform/error_stream.h"

namespace brindle {

namespace {

// Carries a POST from an accepted socket to the collector in steps driven by the main loop.
// accept_waiting takes sockets; take asks the connection table for a place and hands the stream to
// libsoup. on_headers then refuses the message or attaches a Request to it, on_chunk fills that,
// and on_request passes the body on and replies. Two maps lead from the address a libsoup message
// carries to the connection's id, and their entries go when the connection is finalized. The
// shared state has no lock, so the callbacks must stay on the main loop's thread.
constexpr char kRequestKey[] = "brindle-request";
// Connections taken at one wake of the listening socket.
constexpr int kAcceptsAtOnce = 64;
// Out of descriptors: accepting pauses this long, and says so at most once
// in kDescriptorMessageEveryUs.
constexpr guint kAcceptPauseMs = 1000;
constexpr int64_t kDescriptorMessageEveryUs = 60LL * G_USEC_PER_SEC;
// Overdue connections are looked for at this interval, so one may stay about a second past its
// time.
constexpr guint kOverdueEveryMs = 1000;

// What a request collects between its headers and its end.
struct Request {
  // Borrowed: the receiver owns the server whose messages hold these requests.
  HttpReceiver *receiver = nullptr;
  std::string name;
  std::string body;
  // Set once the body would pass kMaxHttpBody; later chunks are then ignored and on_request
  // answers 413.
  bool too_large = false;
};

// The message owns its Request and calls this when it lets go of it, whether the request finished
// or was aborted.
void delete_request(gpointer data) { delete static_cast<Request *>(data); }

void respond(SoupServerMessage *message, guint status, const HttpReceiver *receiver) {
  soup_server_message_set_status(message, status, nullptr);
  // The last reply on a connection says so, as HTTP/1.1 asks.
  if (receiver->closes_every_connection() ||
      soup_message_headers_header_contains(soup_server_message_get_request_headers(message),
                                           "Connection", "close")) {
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Connection",
                                 "close");
  }
  // Success has a text of its own; another status is answered with its standard phrase, to which a
  // newline is added below.
  const char *text = status == SOUP_STATUS_OK ? "written\n" : soup_status_get_phrase(status);
  std::string body = text;
  if (body.back() != '\n') body += '\n';
  // The copy is needed because body is a local that ends with this function, before the reply is
  // sent.
  soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, body.data(),
                                   body.size());
}

// A refusal before the body: the connection is closed after the reply, so
// a body that was not read is never taken for the next request.
void refuse(SoupServerMessage *message, guint status, const HttpReceiver *receiver) {
  // respond writes the header just in some cases, so it is set again afterwards without a
  // condition.
  respond(message, status, receiver);
  soup_message_headers_replace(soup_server_message_get_response_headers(message), "Connection",
                               "close");
}

// The secret a request carries: ?secret=S, else "Authorization: Bearer S".
bool given_secret(SoupServerMessage *message, GHashTable *query, std::string *out) {
  // The query table is null when the URL has no query part.
  const char *in_query =
      query != nullptr ? static_cast<const char *>(g_hash_table_lookup(query, "secret")) : nullptr;
  if (in_query != nullptr) {
    *out = in_query;
    // The query wins even when its value is empty: with "?secret=" the Authorization header is not
    // looked at.
    return true;
  }
  const char *header = soup_message_headers_get_one(
      soup_server_message_get_request_headers(message), "Authorization");
  constexpr char kBearer[] = "Bearer ";
  // The scheme name matches in either case. sizeof counts the closing NUL, so 7 characters are
  // compared and then skipped.
  if (header != nullptr && g_ascii_strncasecmp(header, kBearer, sizeof kBearer - 1) == 0) {
    *out = header + sizeof kBearer - 1;
    return true;
  }
  return false;
}

void on_chunk(SoupServerMessage *, GBytes *chunk, gpointer data) {
  Request *request = static_cast<Request *>(data);
  // The rest of an oversized body is read and dropped, which keeps memory bounded while the client
  // is still sending.
  if (request->too_large) return;
  gsize size = 0;
  const char *bytes = static_cast<const char *>(g_bytes_get_data(chunk, &size));
  // A body of exactly kMaxHttpBody bytes still passes. This check also covers chunked bodies,
  // which announce no length beforehand.
  if (request->body.size() + size > kMaxHttpBody) {
    request->too_large = true;
    // Swapping with an empty string gives the memory back now, where clear() may keep the capacity
    // until the message ends.
    std::string().swap(request->body);
    return;
  }
  request->body.append(bytes, size);
}

// After the headers: method, path, secret and the announced size are
// checked before any of the body is read.
void on_headers(SoupServer *, SoupServerMessage *message, const char *path, GHashTable *query,
                gpointer data) {
  HttpReceiver *receiver = static_cast<HttpReceiver *>(data);
  // Comes before the checks, so a request that is refused below has also been recorded as having
  // sent its headers.
  receiver->headers_done(message);
  Collector *collector = receiver->collector();
  if (std::strcmp(soup_server_message_get_method(message), SOUP_METHOD_POST) != 0) {
    collector->refuse_http(HttpRefusal::kMethodNotAllowed);
    refuse(message, SOUP_STATUS_METHOD_NOT_ALLOWED, receiver);
    // A 405 reply has to name the methods that are allowed. It goes in after refuse, which leaves
    // this header alone.
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Allow",
                                 "POST");
    return;
  }
  // "/main" gives "main"; a path that is missing or has no leading slash gives an empty name, left
  // to admit_http to judge.
  std::string name = path != nullptr && path[0] == '/' ? path + 1 : "";
  std::string secret;
  bool has_secret = given_secret(message, query, &secret);
  // A null pointer says that no secret was sent, which differs from an empty one.
  int status = collector->admit_http(name, has_secret ? &secret : nullptr);
  if (status != 200) {
    refuse(message, static_cast<guint>(status), receiver);
    return;
  }
  SoupMessageHeaders *headers = soup_server_message_get_request_headers(message);
  // Only an announced length can be judged here; a chunked body goes on to the count in on_chunk.
  if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
      soup_message_headers_get_content_length(headers) > static_cast<goffset>(kMaxHttpBody)) {
    collector->refuse_http(HttpRefusal::kTooLarge);
    refuse(message, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE, receiver);
    return;
  }
  // The body is gathered here, up to the limit, rather than by libsoup
  // without one.
  auto request = std::make_unique<Request>();
  request->receiver = receiver;
  request->name = name;
  // Without this libsoup would gather the body a second time beside Request::body.
  soup_message_body_set_accumulate(soup_server_message_get_request_body(message), FALSE);
  // The handler borrows the pointer; ownership passes to the message on the next line, so the
  // Request lives as long as chunks can arrive.
  g_signal_connect(message, "got-chunk", G_CALLBACK(on_chunk), request.get());
  g_object_set_data_full(G_OBJECT(message), kRequestKey, request.release(), delete_request);
}

void on_request(SoupServer *, SoupServerMessage *message, const char *, GHashTable *,
                gpointer data) {
  HttpReceiver *receiver = static_cast<HttpReceiver *>(data);
  Request *request = static_cast<Request *>(g_object_get_data(G_OBJECT(message), kRequestKey));
  if (request == nullptr) return;  // refused after its headers
  if (request->too_large) {
    // Counted here and not in on_chunk, so that one oversized request is one refusal however many
    // chunks it had.
    receiver->collector()->refuse_http(HttpRefusal::kTooLarge);
    refuse(message, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE, receiver);
    return;
  }
  // The wall clock in microseconds is passed as the time of arrival; connection deadlines use the
  // monotonic clock instead.
  int status = receiver->collector()->receive_http(request->name, request->body.data(),
                                                   request->body.size(), g_get_real_time());
  respond(message, static_cast<guint>(status), receiver);
}

// Serves both request-finished and request-aborted, so a request that breaks off is reported to
// the table as well.
void on_reply_done(SoupServer *, SoupServerMessage *message, gpointer data) {
  static_cast<HttpReceiver *>(data)->replied(message);
}

// accept_waiting may remove this very watch. Returning G_SOURCE_CONTINUE does not bring a removed
// source back.
gboolean on_connection_waiting(gint, GIOCondition, gpointer data) {
  static_cast<HttpReceiver *>(data)->accept_waiting();
  return G_SOURCE_CONTINUE;
}

// The timer fires once; resume_accepting clears its stored id, so that stop does not remove a
// source that is gone.
gboolean on_resume(gpointer data) {
  static_cast<HttpReceiver *>(data)->resume_accepting();
  return G_SOURCE_REMOVE;
}

gboolean on_overdue(gpointer data) {
  static_cast<HttpReceiver *>(data)->close_overdue();
  return G_SOURCE_CONTINUE;
}

// The object is already being finalized, so its pointer serves as a key and must not be used as a
// connection.
void on_connection_finalized(gpointer data, GObject *connection) {
  static_cast<HttpReceiver *>(data)->connection_gone(
      reinterpret_cast<GSocketConnection *>(connection));
}

// The caller owns the returned address and has to unref it.
GSocketAddress *socket_address(const Endpoint &endpoint) {
  sockaddr_storage native;
  socklen_t length = endpoint_to_socket(endpoint, &native);
  return g_socket_address_new_from_native(&native, length);
}

// "ADDR:PORT" of a GIO address; empty for one that is no IP address.
std::string address_text(GSocketAddress *address) {
  sockaddr_storage native;
  Endpoint endpoint;
  if (address == nullptr || !g_socket_address_to_native(address, &native, sizeof native, nullptr) ||
      !endpoint_from_socket(reinterpret_cast<sockaddr *>(&native),
                            static_cast<socklen_t>(g_socket_address_get_native_size(address)),
                            &endpoint)) {
    return "";
  }
  return endpoint_text(endpoint);
}

// libsoup keeps a connection open after a reply only while its server
// has a listener of its own; the collector accepts on its socket itself, so
// libsoup is given one that nothing can reach: a Unix socket whose name is
// removed again at once.
bool give_unreachable_listener(SoupServer *server) {
  // A private new folder gives the socket a name that no other process is using.
  gchar *folder = g_dir_make_tmp("brindle-listen-XXXXXX", nullptr);
  if (folder == nullptr) return false;
  std::string path = std::string(folder) + "/s";
  bool given = false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The strict comparison leaves room for the closing NUL, which the copy below includes.
  if (fd >= 0 && path.size() < sizeof address.sun_path) {
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::listen(fd, 1) == 0) {
      GSocket *socket = g_socket_new_from_fd(fd, nullptr);
      if (socket != nullptr) {
        // The GSocket closes the descriptor from here on; without the reset, the cleanup below
        // would close it a second time.
        fd = -1;  // the socket's now
        given = soup_server_listen_socket(server, socket, static_cast<SoupServerListenOptions>(0),
                                          nullptr) != FALSE;
        g_object_unref(socket);
      }
    }
  }
  // The cleanup runs on success and failure alike. The socket's name goes before the folder, since
  // only an empty folder can be removed.
  if (fd >= 0) ::close(fd);
  g_remove(path.c_str());
  g_rmdir(folder);
  g_free(folder);
  return given;
}

}  // namespace

// On success the caller owns the service; on failure it is released here and *bound is left as it
// was.
GSocketService *listen_stream(const Endpoint &bind, int backlog, const std::string &what,
                              Endpoint *bound, std::string *error) {
  GSocketService *service = g_socket_service_new();
  // Must precede adding the address, because listening starts there with the backlog set so far.
  g_socket_listener_set_backlog(G_SOCKET_LISTENER(service), backlog);
  GSocketAddress *address = socket_address(bind);
  GSocketAddress *effective = nullptr;
  GError *failure = nullptr;
  gboolean added = g_socket_listener_add_address(G_SOCKET_LISTENER(service), address,
                                                 G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP,
                                                 nullptr, &effective, &failure);
  g_object_unref(address);
  if (!added) {
    *error = "cannot " + what + " on " + endpoint_text(bind) + ": " + failure->message;
    g_error_free(failure);
    g_object_unref(service);
    return nullptr;
  }
  sockaddr_storage native;
  // With port 0 the effective address holds the port the system chose; if it cannot be read, the
  // requested address is reported.
  if (!g_socket_address_to_native(effective, &native, sizeof native, nullptr) ||
      !endpoint_from_socket(reinterpret_cast<sockaddr *>(&native),
                            static_cast<socklen_t>(g_socket_address_get_native_size(effective)),
                            bound)) {
    *bound = bind;
  }
  g_object_unref(effective);
  return service;
}

HttpReceiver::~HttpReceiver() {
  // Comes before the unref, so that the watch, timers and weak references aimed at this object are
  // gone first.
  stop();
  if (server_ != nullptr) g_object_unref(server_);
}

bool HttpReceiver::start(const Endpoint &bind, Endpoint *bound, std::string *error) {
  server_ = soup_server_new("server-header", "brindle-listen", nullptr);
  // The early handler runs once the headers are in, the ordinary one below after the body. A null
  // path makes both serve all paths.
  soup_server_add_early_handler(server_, nullptr, on_headers, this, nullptr);
  soup_server_add_handler(server_, nullptr, on_request, this, nullptr);
  g_signal_connect(server_, "request-finished", G_CALLBACK(on_reply_done), this);
  g_signal_connect(server_, "request-aborted", G_CALLBACK(on_reply_done), this);
  // On failure the collector still works, but each reply then closes its connection.
  persistent_ = give_unreachable_listener(server_);
  std::string where = endpoint_text(bind);
  auto fail = [&](const std::string &what) {
    // Saved first, because building the text and closing the socket may change errno.
    int code = errno;
    *error = what + where + ": " + std::strerror(code);
    if (listen_fd_ >= 0) ::close(listen_fd_);
    listen_fd_ = -1;
    return false;
  };
  listen_fd_ = ::socket(bind.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return fail("cannot make a socket for HTTP on ");
  int on = 1;
  int off = 0;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // Lets an IPv6 socket take IPv4 clients too, whatever the system's default is.
  if (bind.family == AF_INET6) {
    ::setsockopt(listen_fd_, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
  }
  sockaddr_storage address;
  socklen_t length = endpoint_to_socket(bind, &address);
  // Room for every server connecting at once.
  if (::bind(listen_fd_, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
      ::listen(listen_fd_, 128) != 0) {
    return fail("cannot receive HTTP on ");
  }
  // getsockname reads this as the size of the buffer, so the length used for bind must not stay in
  // it.
  length = sizeof address;
  if (::getsockname(listen_fd_, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
      !endpoint_from_socket(reinterpret_cast<sockaddr *>(&address), length, bound)) {
    *bound = bind;
  }
  // The watch and timer come after the last step that can fail, so the failure path has none to
  // remove.
  accept_watch_ = g_unix_fd_add(listen_fd_, G_IO_IN, on_connection_waiting, this);
  overdue_timer_ = g_timeout_add(kOverdueEveryMs, on_overdue, this);
  return true;
}

void HttpReceiver::accept_waiting() {
  // The bound returns control to the main loop during a rush. Connections still waiting keep the
  // socket readable and wake the watch again.
  for (int i = 0; i < kAcceptsAtOnce; i++) {
    sockaddr_storage address;
    socklen_t length = sizeof address;
    int fd = ::accept4(listen_fd_, reinterpret_cast<sockaddr *>(&address), &length,
                       SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      int code = errno;
      // These concern a single call or a connection that is already gone, so the loop moves on to
      // the next one.
      if (code == EINTR || code == ECONNABORTED || code == EPROTO) continue;
      if (code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM) {
        // The connection waits in the queue; accepting goes on in a
        // second, when a file or connection may have been closed.
        int64_t now = g_get_monotonic_time();
        // The starting value of -1 lets the first shortage be reported at once, whatever the
        // monotonic clock reads.
        if (last_descriptor_message_us_ < 0 ||
            now - last_descriptor_message_us_ >= kDescriptorMessageEveryUs) {
          last_descriptor_message_us_ = now;
          report_error("HTTP: cannot take a connection: %s; new connections wait",
                       std::strerror(code));
        }
        // The untaken connection keeps the socket readable, so a watch left in place would wake
        // the loop again immediately.
        g_source_remove(accept_watch_);
        accept_watch_ = 0;
        resume_timer_ = g_timeout_add(kAcceptPauseMs, on_resume, this);
      }
      return;  // EAGAIN: none left
    }
    Endpoint peer;
    if (!endpoint_from_socket(reinterpret_cast<sockaddr *>(&address), length, &peer)) {
      ::close(fd);
      continue;
    }
    take(fd, peer);
  }
}

void HttpReceiver::resume_accepting() {
  resume_timer_ = 0;
  // After stop there is no socket to watch, and a watch already in place must not be doubled.
  if (listen_fd_ >= 0 && accept_watch_ == 0) {
    accept_watch_ = g_unix_fd_add(listen_fd_, G_IO_IN, on_connection_waiting, this);
  }
}

void HttpReceiver::take(int fd, const Endpoint &peer) {
  // On success the GSocket owns fd; on failure it is still ours to close.
  GSocket *socket = g_socket_new_from_fd(fd, nullptr);
  if (socket == nullptr) {
    ::close(fd);
    return;
  }
  GSocketConnection *connection = g_socket_connection_factory_create_connection(socket);
  // The object's address is the id. It is not 0, which leaves 0 free to mean no connection; it may
  // be reused once the object is finalized, so connection_gone must clear it.
  uintptr_t id = reinterpret_cast<uintptr_t>(connection);
  Endpoint host = peer;
  host.port = 0;
  ConnectionTable::Admission admission =
      table_.admit(id, endpoint_key(host), g_get_monotonic_time());
  // The table may make room by giving up another connection, which is then counted and closed
  // here.
  if (admission.evicted != 0) {
    collector_->refuse_http(HttpRefusal::kCrowdedOut);
    close_connection(admission.evicted);
  }
  // This connection is in neither map and has no weak reference yet, so closing and releasing it
  // is the whole cleanup.
  if (!admission.admitted) {
    collector_->refuse_http(HttpRefusal::kTooManyConnections);
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    g_object_unref(connection);
    g_object_unref(socket);
    return;
  }
  // A connection that goes quiet in a request gives its place back.
  g_socket_set_timeout(socket, kConnectionIdleSeconds);
  GSocketAddress *local = g_socket_connection_get_local_address(connection, nullptr);
  GSocketAddress *remote = g_socket_connection_get_remote_address(connection, nullptr);
  Connection record;
  record.socket = socket;
  record.remote = endpoint_text(peer);
  // Both maps and the weak reference are in place before libsoup gets the stream, because its
  // callbacks find the connection through them.
  connections_[id] = record;
  by_remote_[record.remote] = id;
  g_object_weak_ref(G_OBJECT(connection), on_connection_finalized, this);
  // A failure needs no further undoing: when the last reference goes, connection_gone clears the
  // table and the maps.
  if (!soup_server_accept_iostream(server_, G_IO_STREAM(connection), local, remote, nullptr)) {
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
  }
  if (local != nullptr) g_object_unref(local);
  if (remote != nullptr) g_object_unref(remote);
  g_object_unref(connection);  // libsoup's from now on
  g_object_unref(socket);
}

// Ends the connection from below: libsoup sees it end and lets it go.
void HttpReceiver::close_connection(uintptr_t id) {
  table_.remove(id);
  auto found = connections_.find(id);
  // A shutdown leaves the descriptor open while libsoup still holds the connection. The map
  // entries stay until it is finalized, though its place is free already.
  if (found != connections_.end()) g_socket_shutdown(found->second.socket, TRUE, TRUE, nullptr);
}

void HttpReceiver::close_overdue() {
  for (uintptr_t id : table_.take_overdue(g_get_monotonic_time())) {
    // One that its client closed meanwhile was refused nothing.
    auto found = connections_.find(id);
    char byte;
    // A peek of 0 means the client ended its side with nothing unread. A result of 1 (some bytes
    // waiting) or -1 (none yet) counts as slow headers.
    if (found != connections_.end() &&
        ::recv(g_socket_get_fd(found->second.socket), &byte, 1, MSG_PEEK | MSG_DONTWAIT) != 0) {
      collector_->refuse_http(HttpRefusal::kSlowHeaders);
    }
    close_connection(id);
  }
}

// Matches on the "ADDR:PORT" text. take and address_text both build it from an Endpoint, so an
// IPv4 client on an IPv6 socket reads the same in both; 0 means not found.
uintptr_t HttpReceiver::id_of(SoupServerMessage *message) const {
  auto found = by_remote_.find(address_text(soup_server_message_get_remote_address(message)));
  return found != by_remote_.end() ? found->second : 0;
}

void HttpReceiver::headers_done(SoupServerMessage *message) { table_.headers_done(id_of(message)); }

void HttpReceiver::replied(SoupServerMessage *message) {
  // The same monotonic clock as in admit and take_overdue, so a change of the system time does not
  // shift deadlines.
  table_.replied(id_of(message), g_get_monotonic_time());
}

void HttpReceiver::connection_gone(GSocketConnection *connection) {
  uintptr_t id = reinterpret_cast<uintptr_t>(connection);
  table_.remove(id);
  auto found = connections_.find(id);
  if (found == connections_.end()) return;
  auto remote = by_remote_.find(found->second.remote);
  // A client may reuse its port before the old connection is finalized. The text then leads to the
  // newer id, which has to stay.
  if (remote != by_remote_.end() && remote->second == id) by_remote_.erase(remote);
  connections_.erase(found);
}

void HttpReceiver::stop() {
  // An id of 0 means there is no such source, and GLib would complain about removing it.
  if (accept_watch_ != 0) g_source_remove(accept_watch_);
  if (resume_timer_ != 0) g_source_remove(resume_timer_);
  if (overdue_timer_ != 0) g_source_remove(overdue_timer_);
  // Clearing the ids lets stop run again from the destructor after an explicit call.
  accept_watch_ = resume_timer_ = overdue_timer_ = 0;
  // Closed after its watch is removed, since the descriptor number may soon belong to another
  // file.
  if (listen_fd_ >= 0) ::close(listen_fd_);
  listen_fd_ = -1;
  // Connections finalized by this call still reach connection_gone and leave the map, so it must
  // come before the loop over what remains.
  if (server_ != nullptr) soup_server_disconnect(server_);
  for (auto &connection : connections_) {
    // A connection that outlives the disconnect would otherwise call back into this object after
    // its end.
    g_object_weak_unref(G_OBJECT(reinterpret_cast<GSocketConnection *>(connection.first)),
                        on_connection_finalized, this);
  }
  connections_.clear();
  by_remote_.clear();
}

}  // namespace brindle
