// http_client.h: test helper: plain HTTP/1.1 over loopback sockets, with
// the whole reply kept, and idle connections held open on purpose.
#ifndef BRINDLE_HOST_SERVE_HTTP_CLIENT_H
#define BRINDLE_HOST_SERVE_HTTP_CLIENT_H

#include <map>
#include <string>
#include <vector>

namespace http_client {

struct Reply {
  int status = 0;  // 0: no reply
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string header(const std::string &name) const;
};

// Sends `request` (the whole text, CRLFs included) from `from` (a loopback
// address) to 127.0.0.1:port and reads the reply until the server closes or
// `timeout_ms` passes. A HEAD reply has no body to wait for.
Reply exchange(int port, const std::string &request, const std::string &from = "127.0.0.1",
               int timeout_ms = 10000);

// "GET PATH HTTP/1.1" with Host, `headers` (whole lines) and
// "Connection: close".
Reply get(int port, const std::string &path, const std::vector<std::string> &headers = {},
          const std::string &method = "GET", const std::string &from = "127.0.0.1");

// A connected socket that sends nothing, from `from`; -1 when none.
int open_idle(int port, const std::string &from);
// True when the server has closed `fd` (a read sees the end) within
// `timeout_ms`.
bool closed_by_server(int fd, int timeout_ms);

}  // namespace http_client

#endif
