// listener.h: the collector's foreground loop: a UDP socket, poll(), and a
// stop on SIGTERM or SIGINT. Independent of the plug-ins.
#ifndef BRINDLE_HOST_LISTEN_LISTENER_H
#define BRINDLE_HOST_LISTEN_LISTENER_H

#include <string>
#include <vector>

#include "host/listen/endpoint.h"

namespace brindle {

struct ListenConfig {
  Endpoint bind;
  std::string out_dir;
  std::string secret;
  std::vector<NamedSource> sources;
};

// Receives on config.bind into config.out_dir (made when missing) until
// SIGTERM or SIGINT, then takes what is already queued, closes every file
// and returns 0. At the start it prints "brindle listen: receiving on
// ADDR:PORT ..." with the port actually bound (port 0 asks the system for
// one) and writes OUT_DIR/status.json; then a status line per source on
// standard error and status.json once a minute and at the end. Returns 1
// after reporting the reason when the socket cannot be bound or OUT_DIR
// cannot be written at the start, or when a file could not be written.
int run_listener(const ListenConfig &config);

}  // namespace brindle

#endif
