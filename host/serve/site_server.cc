// site_server.cc: the site folder over HTTP, through libsoup's server.
#include "host/serve/site_server.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <cstring>

#include "host/listen/http_receiver.h"
#include "host/serve/header_guard.h"
#include "host/serve/served_file.h"

namespace brindle {

namespace {

// Answers HTTP requests with files of the site folder, live pages and metrics. It accepts
// connections itself, keeps a table of them and hands each to libsoup for parsing. An early
// handler refuses methods other than GET and HEAD, handle picks the source of the answer, reply
// marks the connection busy, and request_done marks it idle again. The limits on acceptance and
// the sweep each second close only connections not marked busy. The table owns no connection: a
// weak reference removes the entry when one is finalized, and stop must drop those references
// before the server goes.
constexpr char kRefusedKey[] = "brindle-refused";
// Must match the page's markup byte for byte: serve_file searches for it to place the live link,
// and a page without it is sent unchanged.
constexpr char kMainMark[] = "<main id=\"main\">";

// No script or style but the site's own files, nothing from elsewhere, and
// no framing; the pages hold no inline script.
constexpr char kPolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

const char kNotFoundText[] =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<title>Not found</title>\n</head>\n<body>\n<main>\n<h1>Not found</h1>\n"
    "<p>There is no such page. <a href=\"/index.html\">The leaderboard</a></p>\n"
    "</main>\n</body>\n</html>\n";

void security_headers(SoupMessageHeaders *headers) {
  soup_message_headers_replace(headers, "Content-Security-Policy", kPolicy);
  soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_replace(headers, "Referrer-Policy", "no-referrer");
}

SoupMessageHeaders *response_headers(SoupServerMessage *message) {
  return soup_server_message_get_response_headers(message);
}

void set_body(SoupServerMessage *message, const char *type, std::string body) {
  gsize size = body.size();
  // libsoup takes this block over and releases it with g_free, so it must come from g_malloc. An
  // empty body still gets one byte, because g_malloc(0) returns null; the length passed on stays
  // 0.
  char *data = static_cast<char *>(g_malloc(size > 0 ? size : 1));
  std::memcpy(data, body.data(), size);
  soup_server_message_set_response(message, type, SOUP_MEMORY_TAKE, data, size);
}

// The client's address as text, without the port.
std::string client_address(GSocketAddress *address) {
  if (address == nullptr || !G_IS_INET_SOCKET_ADDRESS(address)) return "";
  GInetAddress *inet = g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(address));
  gchar *text = g_inet_address_to_string(inet);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  // An IPv4 client of an IPv6 socket counts as its IPv4 address.
  if (result.rfind("::ffff:", 0) == 0 && result.find('.') != std::string::npos) {
    // Drops the seven characters of the prefix. Without this a loopback client on an IPv6 socket
    // would not begin with "127." and is_loopback would say no.
    result = result.substr(7);
  }
  return result;
}

// "ADDR PORT": one connection's client.
std::string peer_key(GSocketAddress *address) {
  if (address == nullptr || !G_IS_INET_SOCKET_ADDRESS(address)) return "";
  // The port tells apart several connections from one address. find builds the same text from a
  // message, so both sides must use this function.
  return client_address(address) + " " +
         std::to_string(g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(address)));
}

bool is_loopback(const std::string &address) {
  return address.rfind("127.", 0) == 0 || address == "::1";
}

gboolean on_incoming(GSocketService *, GSocketConnection *connection, GObject *, gpointer data) {
  static_cast<SiteServer *>(data)->take_connection(connection);
  // TRUE stops further handlers of the signal; the connection has been dealt with.
  return TRUE;
}

void on_connection_finalized(gpointer data, GObject *connection) {
  // The object is already being finalized, so the pointer serves only as a key to erase and must
  // not be used as a connection.
  static_cast<SiteServer *>(data)->connection_gone(
      reinterpret_cast<GSocketConnection *>(connection));
}

void on_request_done(SoupServer *, SoupServerMessage *message, gpointer data) {
  static_cast<SiteServer *>(data)->request_done(message);
}

// Before the body: only GET and HEAD go on; the body of anything else is
// never read, and its connection ends after the reply.
void on_headers(SoupServer *, SoupServerMessage *message, const char *, GHashTable *,
                gpointer data) {
  const char *method = soup_server_message_get_method(message);
  // Comparing pointers is enough, since libsoup interns method names and these constants are the
  // interned strings.
  if (method == SOUP_METHOD_GET || method == SOUP_METHOD_HEAD) return;
  // on_request looks for this mark and leaves the message alone, so the 405 is not replaced by a
  // file.
  g_object_set_data(G_OBJECT(message), kRefusedKey, GINT_TO_POINTER(1));
  soup_message_headers_replace(response_headers(message), "Allow", "GET, HEAD");
  soup_message_headers_replace(response_headers(message), "Connection", "close");
  static_cast<SiteServer *>(data)->reply(message, SOUP_STATUS_METHOD_NOT_ALLOWED);
}

void on_request(SoupServer *, SoupServerMessage *message, const char *path, GHashTable *,
                gpointer data) {
  if (g_object_get_data(G_OBJECT(message), kRefusedKey) != nullptr) return;
  static_cast<SiteServer *>(data)->handle(message, path);
}

gboolean on_sweep(gpointer data) {
  static_cast<SiteServer *>(data)->sweep_idle();
  return G_SOURCE_CONTINUE;
}

std::string read_file(const std::string &path, bool *ok) {
  gchar *data = nullptr;
  gsize size = 0;
  *ok = g_file_get_contents(path.c_str(), &data, &size, nullptr) != FALSE;
  // Built with the length, so a compressed file keeps its zero bytes.
  std::string text = *ok ? std::string(data, size) : std::string();
  g_free(data);
  return text;
}

}  // namespace

SiteServer::SiteServer(SiteServerConfig config, SiteServerParts parts)
    : config_(std::move(config)), parts_(std::move(parts)) {}

SiteServer::~SiteServer() {
  // Must come first: it removes the timer and the weak references that carry this object's
  // pointer.
  stop();
  if (server_ != nullptr) g_object_unref(server_);
  if (service_ != nullptr) g_object_unref(service_);
}

bool SiteServer::start(const Endpoint &bind, Endpoint *bound, std::string *error) {
  server_ = soup_server_new("server-header", "brindle", nullptr);
  soup_server_add_early_handler(server_, nullptr, on_headers, this, nullptr);
  soup_server_add_handler(server_, nullptr, on_request, this, nullptr);
  g_signal_connect(server_, "request-finished", G_CALLBACK(on_request_done), this);
  service_ = listen_stream(bind, 512, "serve HTTP", bound, error);
  // server_ stays set after a failed listen and is released by the destructor; no timer has been
  // started yet.
  if (service_ == nullptr) return false;
  g_signal_connect(service_, "incoming", G_CALLBACK(on_incoming), this);
  g_socket_service_start(service_);
  sweep_source_ = g_timeout_add(1000, on_sweep, this);
  return true;
}

void SiteServer::stop() {
  if (sweep_source_ != 0) g_source_remove(sweep_source_);
  // The zero lets stop run a second time, as it does when the destructor follows an explicit call.
  sweep_source_ = 0;
  if (service_ != nullptr) {
    g_socket_service_stop(service_);
    g_socket_listener_close(G_SOCKET_LISTENER(service_));
  }
  if (server_ != nullptr) soup_server_disconnect(server_);
  for (auto &entry : connections_) {
    // A connection may outlive this object if something else still holds it; its end would then
    // call into a server that is gone.
    g_object_weak_unref(G_OBJECT(entry.first), on_connection_finalized, this);
  }
  connections_.clear();
}

void SiteServer::take_connection(GSocketConnection *connection) {
  GSocketAddress *remote = g_socket_connection_get_remote_address(connection, nullptr);
  std::string address = client_address(remote);
  // One address may hold a quarter of the places, but at least one: of 100 places 25, of 3 places
  // 1 and not 0.
  size_t quota = config_.max_connections / 4 > 0 ? config_.max_connections / 4 : 1;
  size_t of_address = 0;
  for (const auto &entry : connections_) of_address += entry.second.address == address;
  // A client at its share gives up its own idle connection; with every
  // place taken, the one idle longest goes. When all are busy answering,
  // the newcomer is turned away.
  bool room = (of_address < quota || close_longest_idle(address)) &&
              (connections_.size() < config_.max_connections || close_longest_idle(""));
  if (!room) {
    if (remote != nullptr) g_object_unref(remote);
    // The newcomer never reaches libsoup and gets no entry in the table, so there is nothing else
    // to undo.
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    return;
  }
  // A client that stops reading its reply loses the connection as well.
  g_socket_set_timeout(g_socket_connection_get_socket(connection), config_.idle_seconds);
  GSocketAddress *local = g_socket_connection_get_local_address(connection, nullptr);
  GIOStream *guarded = guard_headers(connection, kMaxRequestHeader);
  // The connection (and its socket) lives as long as libsoup holds the
  // stream over it.
  g_object_set_data_full(G_OBJECT(guarded), "brindle-connection", g_object_ref(connection),
                         g_object_unref);
  bool taken = soup_server_accept_iostream(server_, guarded, local, remote, nullptr) != FALSE;
  // Drops our own reference in either case; if libsoup took the stream, it holds one itself.
  g_object_unref(guarded);
  if (local != nullptr) g_object_unref(local);
  if (!taken) {
    if (remote != nullptr) g_object_unref(remote);
    return;
  }
  Connection entry;
  entry.connection = connection;
  entry.address = address;
  entry.peer = peer_key(remote);
  // Idle time runs from the accept. As busy is set only in reply, a client that never completes a
  // request is swept like any idle one.
  entry.idle_since = g_get_monotonic_time();
  if (remote != nullptr) g_object_unref(remote);
  connections_[connection] = entry;
  // The table holds a plain pointer, so the entry has to go when the connection does, before a new
  // one can get the same address.
  g_object_weak_ref(G_OBJECT(connection), on_connection_finalized, this);
}

void SiteServer::connection_gone(GSocketConnection *connection) {
  connections_.erase(connection);
}

void SiteServer::forget(std::map<GSocketConnection *, Connection>::iterator at) {
  // Copied out first, because erasing the entry makes `at` invalid.
  GSocketConnection *connection = at->first;
  g_object_weak_unref(G_OBJECT(connection), on_connection_finalized, this);
  // Erased now and not at finalization, so take_connection sees the free place at once when it
  // compares the counts.
  connections_.erase(at);
  // libsoup sees the end of the stream and lets the connection go.
  g_socket_shutdown(g_socket_connection_get_socket(connection), TRUE, TRUE, nullptr);
}

bool SiteServer::close_longest_idle(const std::string &address) {
  auto oldest = connections_.end();
  for (auto at = connections_.begin(); at != connections_.end(); ++at) {
    // An empty address matches every connection; busy ones are passed over whoever they belong to.
    if (at->second.busy || (!address.empty() && at->second.address != address)) continue;
    if (oldest == connections_.end() || at->second.idle_since < oldest->second.idle_since) {
      oldest = at;
    }
  }
  if (oldest == connections_.end()) return false;
  forget(oldest);
  return true;
}

void SiteServer::sweep_idle() {
  // The clock counts microseconds: with idle_seconds at 30, whatever has been idle since
  // 30,000,000 or more before now is closed.
  int64_t limit = g_get_monotonic_time() - static_cast<int64_t>(config_.idle_seconds) * 1000000;
  for (auto at = connections_.begin(); at != connections_.end();) {
    // Taken before forget erases the entry; erasing from a map leaves the iterators to other
    // entries valid.
    auto next = std::next(at);
    if (!at->second.busy && at->second.idle_since <= limit) forget(at);
    at = next;
  }
}

SiteServer::Connection *SiteServer::find(SoupServerMessage *message) {
  // The message belongs to the stream wrapped around the connection, so the entry is found by the
  // client's address and port and not by pointer.
  std::string peer = peer_key(soup_server_message_get_remote_address(message));
  for (auto &entry : connections_) {
    if (entry.second.peer == peer) return &entry.second;
  }
  return nullptr;
}

void SiteServer::request_done(SoupServerMessage *message) {
  Connection *entry = find(message);
  // The connection may have been dropped from the table while its reply was under way.
  if (entry == nullptr) return;
  entry->busy = false;
  entry->idle_since = g_get_monotonic_time();
}

void SiteServer::reply(SoupServerMessage *message, unsigned status) {
  // Busy from its reply until the reply is sent: a whole request came.
  Connection *entry = find(message);
  if (entry != nullptr) entry->busy = true;
  soup_server_message_set_status(message, status, nullptr);
  // Every answer made here ends in this method, refusals and 304 included, so each gets these
  // headers and is counted once.
  security_headers(response_headers(message));
  if (parts_.count_reply) parts_.count_reply(status);
}

bool metrics_client_allowed(const std::string &address, const std::vector<std::string> &listed) {
  if (is_loopback(address)) return true;
  for (const std::string &allowed : listed) {
    // The texts must be equal: a listed entry has to be written as client_address gives it, and
    // ranges are not understood. A client without a known address is refused even if the list
    // holds an empty entry.
    if (!address.empty() && allowed == address) return true;
  }
  return false;
}

bool SiteServer::metrics_allowed(SoupServerMessage *message) const {
  return metrics_client_allowed(
      client_address(soup_server_message_get_remote_address(message)), config_.metrics_from);
}

void SiteServer::handle(SoupServerMessage *message, const char *path_text) {
  std::string path = path_text != nullptr ? path_text : "";
  bool head = soup_server_message_get_method(message) == SOUP_METHOD_HEAD;
  SoupMessageHeaders *headers = response_headers(message);
  // A client that is not allowed falls through to the file lookup and gets the same answer as for
  // any other path there.
  if (path == "/metrics" && parts_.metrics && metrics_allowed(message)) {
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    set_body(message, "text/plain; version=0.0.4; charset=utf-8", parts_.metrics());
    reply(message, SOUP_STATUS_OK);
    return;
  }
  if (path == "/live.html" && parts_.live_html) {
    soup_message_headers_replace(headers, "Cache-Control", "no-cache");
    // Without script the page still follows the match.
    soup_message_headers_replace(headers, "Refresh", std::to_string(parts_.live_seconds).c_str());
    set_body(message, "text/html; charset=utf-8", parts_.live_html());
    reply(message, SOUP_STATUS_OK);
    return;
  }
  if (path == "/live.json" && parts_.live_json) {
    soup_message_headers_replace(headers, "Cache-Control", "no-cache");
    set_body(message, "application/json", parts_.live_json());
    reply(message, SOUP_STATUS_OK);
    return;
  }
  serve_file(message, path, head);
}

void SiteServer::serve_file(SoupServerMessage *message, const std::string &path, bool head) {
  (void)head;  // libsoup leaves the body out of a reply to HEAD
  SoupMessageHeaders *headers = response_headers(message);
  SoupMessageHeaders *request = soup_server_message_get_request_headers(message);
  ServedFile file;
  if (!find_served_file(config_.root, path, &file)) {
    ServedFile missing;
    bool ok = false;
    std::string page;
    // The site's own error page is preferred and the built-in text is the fallback. Either way the
    // status stays 404, as reply sets it.
    if (find_served_file(config_.root, "/404.html", &missing)) page = read_file(missing.path, &ok);
    soup_message_headers_replace(headers, "Cache-Control", "no-cache");
    set_body(message, "text/html; charset=utf-8", ok ? page : std::string(kNotFoundText));
    reply(message, SOUP_STATUS_NOT_FOUND);
    return;
  }
  bool is_index = file.relative == "index.html";
  // While a match runs the index gets an extra link, so it differs from the file on disk;
  // compression, validators and body below all depend on this.
  bool live = is_index && parts_.live_running && parts_.live_running();
  ServedFile sent = file;
  bool compressed = false;
  // The packed file on disk lacks the live link, so a live index goes out uncompressed.
  if (config_.gzip && !live && is_compressible(file.relative)) {
    // Set even when the plain file is sent, so that a shared cache keeps the two forms apart.
    soup_message_headers_replace(headers, "Vary", "Accept-Encoding");
    ServedFile packed;
    if (accepts_gzip(soup_message_headers_get_one(request, "Accept-Encoding")) &&
        find_compressed(config_.root, file, &packed)) {
      // Only the bytes and the validator come from the packed file; `file` still gives the type
      // and the caching, so a page stays text/html.
      sent = packed;
      compressed = true;
    }
  }
  std::string etag = sent.etag;
  // Goes in before the closing quote: "abc" becomes "abc-live". When the match ends the tags no
  // longer agree, and the client fetches the page without the link.
  if (live) etag.insert(etag.size() - 1, "-live");
  soup_message_headers_replace(headers, "ETag", etag.c_str());
  soup_message_headers_replace(headers, "Last-Modified", http_date(file.mtime_s).c_str());
  soup_message_headers_replace(headers, "Cache-Control", cache_control_of(file.relative));
  const char *if_none_match = soup_message_headers_get_one(request, "If-None-Match");
  int64_t since = parse_http_date(soup_message_headers_get_one(request, "If-Modified-Since"));
  // If-None-Match decides alone when it is sent. Otherwise the date counts: a file changed at
  // second 100 is unmodified for a date of 100, but not for 99. A date that does not read gives -1
  // and is passed over, and a live index ignores dates because the file's time does not show the
  // added link.
  if (if_none_match != nullptr ? etag_matches(if_none_match, etag)
                               : since >= 0 && file.mtime_s <= since && !live) {
    reply(message, SOUP_STATUS_NOT_MODIFIED);
    return;
  }
  bool ok = false;
  std::string body = read_file(sent.path, &ok);
  if (!ok) {
    // Gone between the look and the read: a rebuild swapped the folder.
    set_body(message, "text/html; charset=utf-8", kNotFoundText);
    reply(message, SOUP_STATUS_NOT_FOUND);
    return;
  }
  if (live) {
    size_t at = body.find(kMainMark);
    if (at != std::string::npos) {
      // sizeof counts the closing zero byte, so one less lands directly behind the tag.
      body.insert(at + sizeof kMainMark - 1,
                  "\n<p class=\"live-link\"><a href=\"live.html\">A match is being played: "
                  "follow it live</a></p>");
    }
  }
  // Set only after the read has succeeded, since the not-found text above is sent uncompressed.
  if (compressed) soup_message_headers_replace(headers, "Content-Encoding", "gzip");
  set_body(message, content_type_of(file.relative), std::move(body));
  reply(message, SOUP_STATUS_OK);
}

}  // namespace brindle
