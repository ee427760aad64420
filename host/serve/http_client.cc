// http_client.cc: the tests' HTTP client.
#include "host/serve/http_client.h"

#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace http_client {

namespace {

// Uses one blocking loopback connection per exchange and gathers the whole reply into one string.
// get() builds the request text and passes it to exchange(), which connects, sends, reads until
// the reply is complete and then cuts it into status, headers and body. Header names go through
// lower_case() both while looking for the end of the reply and when stored, so lookups in Reply
// need lower-case names.
std::string lower_case(const std::string &text) {
  gchar *lower = g_ascii_strdown(text.c_str(), -1);
  std::string result = lower;
  g_free(lower);
  return result;
}

// Binding with port 0 lets the kernel pick the source port while `from` fixes the address the
// server sees. The caller owns the returned descriptor; on failure it is closed here.
int connect_from(int port, const std::string &from) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &local.sin_addr);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  remote.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
      connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads until the end, or the timeout; for a reply with Content-Length
// (and for HEAD, none) stops once it is complete.
std::string read_reply(int fd, int timeout_ms, bool head) {
  std::string text;
  char chunk[65536];
  gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeout_ms) * 1000;
  for (;;) {
    // The search runs over all the text again after each read, since the blank line may arrive
    // split. With header_end at 60 and a length of 10, the reply is complete at 60 + 4 + 10 = 74
    // bytes.
    size_t header_end = text.find("\r\n\r\n");
    if (header_end != std::string::npos) {
      std::string lower = lower_case(text.substr(0, header_end));
      size_t at = lower.find("\r\ncontent-length:");
      if (head) return text;
      if (at != std::string::npos) {
        size_t length = std::strtoull(lower.c_str() + at + 17, nullptr, 10);
        if (text.size() >= header_end + 4 + length) return text;
      } else if (lower.find(" 304 ") != std::string::npos) {
        return text;
      }
    }
    int left = static_cast<int>((end - g_get_monotonic_time()) / 1000);
    if (left <= 0) return text;
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, left) <= 0) return text;
    ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return text;
    text.append(chunk, static_cast<size_t>(n));
  }
}

}  // namespace

std::string Reply::header(const std::string &name) const {
  auto found = headers.find(name);
  return found == headers.end() ? "" : found->second;
}

Reply exchange(int port, const std::string &request, const std::string &from, int timeout_ms) {
  Reply reply;
  int fd = connect_from(port, from);
  if (fd < 0) return reply;
  size_t sent = 0;
  while (sent < request.size()) {
    ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may answer and close before reading it all
    sent += static_cast<size_t>(n);
  }
  std::string text = read_reply(fd, timeout_ms, request.rfind("HEAD ", 0) == 0);
  close(fd);
  size_t header_end = text.find("\r\n\r\n");
  if (text.rfind("HTTP/1.", 0) != 0 || header_end == std::string::npos) return reply;
  // The status digits follow the 9 characters of "HTTP/1.1 ".
  reply.status = std::atoi(text.c_str() + 9);
  size_t at = text.find("\r\n") + 2;
  // header_end is also the end of the last header line, so the step of 2 past it ends the loop. A
  // repeated name keeps its last value.
  while (at < header_end) {
    size_t line_end = text.find("\r\n", at);
    std::string line = text.substr(at, line_end - at);
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
      gchar *value = g_strstrip(g_strdup(line.substr(colon + 1).c_str()));
      reply.headers[lower_case(line.substr(0, colon))] = value;
      g_free(value);
    }
    at = line_end + 2;
  }
  reply.body = text.substr(header_end + 4);
  return reply;
}

Reply get(int port, const std::string &path, const std::vector<std::string> &headers,
          const std::string &method, const std::string &from) {
  std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (const std::string &header : headers) request += header + "\r\n";
  request += "Connection: close\r\n\r\n";
  return exchange(port, request, from);
}

int open_idle(int port, const std::string &from) { return connect_from(port, from); }

// Data that arrived counts as still open, and the test uses up one byte of it. An end of stream
// (0) or an error such as a reset (-1) counts as closed.
bool closed_by_server(int fd, int timeout_ms) {
  pollfd wait{fd, POLLIN, 0};
  if (poll(&wait, 1, timeout_ms) <= 0) return false;
  char byte;
  return recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

}  // namespace http_client
