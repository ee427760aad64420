// listener.h: the collector's foreground loop on the GLib main loop: a UDP
// socket, the HTTP receiver, timers for flushing and status, SIGTERM and
// SIGINT to stop, SIGHUP to reload. Independent of the plug-ins.
#ifndef BRINDLE_HOST_LISTEN_LISTENER_H
#define BRINDLE_HOST_LISTEN_LISTENER_H

#include <functional>
#include <string>

#include "host/listen/collector.h"
#include "host/listen/endpoint.h"

namespace brindle {

struct ListenConfig {
  bool udp = true;  // receive datagrams on `bind`
  Endpoint bind;
  bool http = false;  // receive requests on `http_bind`
  Endpoint http_bind;
  std::string out_dir;
  CollectorRules rules;
  // On SIGHUP: the rules read anew; false with the reason in *error, and
  // the rules in force stay. May be empty (SIGHUP then changes nothing).
  std::function<bool(CollectorRules *, std::string *)> reload;
};

// Receives into config.out_dir (made when missing) until SIGTERM or SIGINT,
// then takes what is already queued, closes every file and returns 0. At
// the start it prints "brindle listen: receiving on ADDR:PORT ..." for UDP
// and "brindle listen: receiving HTTP on ADDR:PORT" with the ports actually
// bound (port 0 asks the system for one), writes OUT_DIR/status.json and,
// under a service manager (NOTIFY_SOCKET), tells it READY=1; then it writes
// status.json every 10 seconds and a status line per source on standard
// error every minute, both at the end too, and sends WATCHDOG=1 as often as
// the manager asks. SIGHUP applies config.reload's rules (every source
// goes on in its file). Returns 1 after reporting the reason when a socket
// cannot be bound or OUT_DIR cannot be written at the start, or when a file
// could not be written.
int run_listener(const ListenConfig &config);

}  // namespace brindle

#endif
