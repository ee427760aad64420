// http_receiver.cc: log lines POSTed over HTTP, through libsoup's server.
#include "host/listen/http_receiver.h"

#include <arpa/inet.h>
#include <gio/gio.h>
#include <libsoup/soup.h>

#include <cstring>
#include <memory>

#include "host/listen/http_body.h"

namespace brindle {

namespace {

constexpr char kRequestKey[] = "brindle-request";

// What a request collects between its headers and its end.
struct Request {
  HttpReceiver *receiver = nullptr;
  std::string name;
  std::string body;
  bool too_large = false;
};

void delete_request(gpointer data) { delete static_cast<Request *>(data); }

void respond(SoupServerMessage *message, guint status) {
  soup_server_message_set_status(message, status, nullptr);
  const char *text = status == SOUP_STATUS_OK ? "written\n" : soup_status_get_phrase(status);
  std::string body = text;
  if (body.back() != '\n') body += '\n';
  soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, body.data(),
                                   body.size());
}

// A refusal before the body: the connection is closed after the reply, so
// a body that was not read is never taken for the next request.
void refuse(SoupServerMessage *message, guint status) {
  respond(message, status);
  soup_message_headers_replace(soup_server_message_get_response_headers(message), "Connection",
                               "close");
}

// The secret a request carries: ?secret=S, else "Authorization: Bearer S".
bool given_secret(SoupServerMessage *message, GHashTable *query, std::string *out) {
  const char *in_query =
      query != nullptr ? static_cast<const char *>(g_hash_table_lookup(query, "secret")) : nullptr;
  if (in_query != nullptr) {
    *out = in_query;
    return true;
  }
  const char *header = soup_message_headers_get_one(
      soup_server_message_get_request_headers(message), "Authorization");
  constexpr char kBearer[] = "Bearer ";
  if (header != nullptr && g_ascii_strncasecmp(header, kBearer, sizeof kBearer - 1) == 0) {
    *out = header + sizeof kBearer - 1;
    return true;
  }
  return false;
}

void on_chunk(SoupServerMessage *, GBytes *chunk, gpointer data) {
  Request *request = static_cast<Request *>(data);
  if (request->too_large) return;
  gsize size = 0;
  const char *bytes = static_cast<const char *>(g_bytes_get_data(chunk, &size));
  if (request->body.size() + size > kMaxHttpBody) {
    request->too_large = true;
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
  Collector *collector = receiver->collector();
  if (std::strcmp(soup_server_message_get_method(message), SOUP_METHOD_POST) != 0) {
    collector->refuse_http(HttpRefusal::kMethodNotAllowed);
    refuse(message, SOUP_STATUS_METHOD_NOT_ALLOWED);
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Allow",
                                 "POST");
    return;
  }
  std::string name = path != nullptr && path[0] == '/' ? path + 1 : "";
  std::string secret;
  bool has_secret = given_secret(message, query, &secret);
  int status = collector->admit_http(name, has_secret ? &secret : nullptr);
  if (status != 200) {
    refuse(message, static_cast<guint>(status));
    return;
  }
  SoupMessageHeaders *headers = soup_server_message_get_request_headers(message);
  if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
      soup_message_headers_get_content_length(headers) > static_cast<goffset>(kMaxHttpBody)) {
    collector->refuse_http(HttpRefusal::kTooLarge);
    refuse(message, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE);
    return;
  }
  // The body is gathered here, up to the limit, rather than by libsoup
  // without one.
  auto request = std::make_unique<Request>();
  request->receiver = receiver;
  request->name = name;
  soup_message_body_set_accumulate(soup_server_message_get_request_body(message), FALSE);
  g_signal_connect(message, "got-chunk", G_CALLBACK(on_chunk), request.get());
  g_object_set_data_full(G_OBJECT(message), kRequestKey, request.release(), delete_request);
}

void on_request(SoupServer *, SoupServerMessage *message, const char *, GHashTable *,
                gpointer data) {
  HttpReceiver *receiver = static_cast<HttpReceiver *>(data);
  Request *request = static_cast<Request *>(g_object_get_data(G_OBJECT(message), kRequestKey));
  if (request == nullptr) return;  // refused after its headers
  if (request->too_large) {
    receiver->collector()->refuse_http(HttpRefusal::kTooLarge);
    refuse(message, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE);
    return;
  }
  int status = receiver->collector()->receive_http(request->name, request->body.data(),
                                                   request->body.size(), g_get_real_time());
  respond(message, static_cast<guint>(status));
}

gboolean on_incoming(GSocketService *, GSocketConnection *connection, GObject *, gpointer data) {
  static_cast<HttpReceiver *>(data)->take_connection(connection);
  return TRUE;
}

void on_connection_finalized(gpointer data, GObject *connection) {
  static_cast<HttpReceiver *>(data)->connection_gone(
      reinterpret_cast<GSocketConnection *>(connection));
}

GSocketAddress *socket_address(const Endpoint &endpoint) {
  char text[INET6_ADDRSTRLEN] = "";
  inet_ntop(endpoint.family, endpoint.address, text, sizeof text);
  GInetAddress *address = g_inet_address_new_from_string(text);
  GSocketAddress *result = g_inet_socket_address_new(address, endpoint.port);
  g_object_unref(address);
  return result;
}

}  // namespace

GSocketService *listen_stream(const Endpoint &bind, int backlog, const std::string &what,
                              Endpoint *bound, std::string *error) {
  GSocketService *service = g_socket_service_new();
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
  stop();
  if (server_ != nullptr) g_object_unref(server_);
  if (service_ != nullptr) g_object_unref(service_);
}

bool HttpReceiver::start(const Endpoint &bind, Endpoint *bound, std::string *error) {
  server_ = soup_server_new("server-header", "brindle-listen", nullptr);
  soup_server_add_early_handler(server_, nullptr, on_headers, this, nullptr);
  soup_server_add_handler(server_, nullptr, on_request, this, nullptr);
  // Room for every server connecting at once (GIO's default is 10).
  service_ = listen_stream(bind, 128, "receive HTTP", bound, error);
  if (service_ == nullptr) return false;
  g_signal_connect(service_, "incoming", G_CALLBACK(on_incoming), this);
  g_socket_service_start(service_);
  return true;
}

bool HttpReceiver::take_connection(GSocketConnection *connection) {
  if (connections_.size() >= static_cast<size_t>(kMaxConnections)) {
    collector_->refuse_http(HttpRefusal::kTooManyConnections);
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    return false;
  }
  // A connection that goes quiet gives its place back.
  g_socket_set_timeout(g_socket_connection_get_socket(connection), kConnectionIdleSeconds);
  GSocketAddress *local = g_socket_connection_get_local_address(connection, nullptr);
  GSocketAddress *remote = g_socket_connection_get_remote_address(connection, nullptr);
  bool taken = soup_server_accept_iostream(server_, G_IO_STREAM(connection), local, remote,
                                           nullptr) != FALSE;
  if (local != nullptr) g_object_unref(local);
  if (remote != nullptr) g_object_unref(remote);
  if (taken) {
    connections_.insert(connection);
    g_object_weak_ref(G_OBJECT(connection), on_connection_finalized, this);
  }
  return taken;
}

void HttpReceiver::connection_gone(GSocketConnection *connection) {
  connections_.erase(connection);
}

void HttpReceiver::stop() {
  if (service_ != nullptr) {
    g_socket_service_stop(service_);
    g_socket_listener_close(G_SOCKET_LISTENER(service_));
  }
  if (server_ != nullptr) soup_server_disconnect(server_);
  for (GSocketConnection *connection : connections_) {
    g_object_weak_unref(G_OBJECT(connection), on_connection_finalized, this);
  }
  connections_.clear();
}

}  // namespace brindle
