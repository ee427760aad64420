// serve_run.h: test helper: `brindle serve` as a child process on
// loopback (listen_run.h has the UDP sender).
#ifndef BRINDLE_HOST_SERVE_SERVE_RUN_H
#define BRINDLE_HOST_SERVE_SERVE_RUN_H

#include <glib.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace serve_run {

// `brindle ARGS` started in the source folder with `env` added; the start
// reads standard error up to the line that names the site's address (and
// those of the collector's sockets before it).
class Server {
 public:
  explicit Server(const std::vector<std::string> &args, const std::vector<std::string> &env = {});
  ~Server();
  void signal(int number) const;
  // SIGTERM; the exit status once standard error is read to its end.
  int stop();
  // Standard error so far (read without waiting).
  const std::string &err();

  int port = 0;       // the site
  int udp_port = 0;   // 0: none
  int http_port = 0;  // the collector's HTTP, 0: none

 private:
  GPid pid_ = 0;
  int err_fd_ = -1;
  std::string err_;
};

// The lines of `text`, newline kept.
std::vector<std::string> lines_of(const std::string &text);

}  // namespace serve_run

#endif
