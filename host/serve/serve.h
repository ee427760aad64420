// serve.h: `brindle serve`: in one process on the GLib main loop, the
// collector (when asked), the site kept current by builds in a child
// process, the site served over HTTP, and the match in progress live.
#ifndef BRINDLE_HOST_SERVE_SERVE_H
#define BRINDLE_HOST_SERVE_SERVE_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/listen/collector.h"
#include "host/listen/endpoint.h"

namespace brindle {

// What the configuration's [serve] and [listen] give, and the folders.
struct ServeSettings {
  // The folders the site reads: the LOG_DIRs given (named by the site as
  // every command names them), else [servers] (name, folder), else log_dir.
  std::vector<std::string> log_dirs;
  std::vector<std::pair<std::string, std::string>> servers;
  std::string log_dir;
  // Collecting: UDP and HTTP as `listen` does.
  bool udp = false;
  Endpoint bind;
  bool http = false;
  Endpoint http_bind;
  CollectorRules rules;
  std::string log_root;  // sources without a [servers] folder; status.json
  Endpoint serve_bind;
  unsigned settle_seconds = 30;
  unsigned min_rebuild_seconds = 60;
  unsigned live_seconds = 15;
  unsigned live_idle_seconds = 300;
  unsigned max_connections = 256;
  unsigned idle_seconds = 30;
  bool gzip = false;
  std::vector<std::string> metrics_from;
  std::string site_title = "Server statistics";
};

struct ServeConfig {
  std::string out_dir;
  std::string program;  // this program, for the child processes
  // What every child gets before its command word: -c FILE, --plugin-dir,
  // --theme ...
  std::vector<std::string> child_options;
  // What the site's builds get besides (--theme DIR).
  std::vector<std::string> site_options;
  std::string config_path;  // empty: none
  ServeSettings settings;
  // On SIGHUP: the settings read anew; false with the reason in *error,
  // and those in force stay. May be empty.
  std::function<bool(ServeSettings *, std::string *)> reload;
};

// Runs until SIGTERM or SIGINT; then the writes are finished, every file
// closed and 0 returned. 1 after reporting why when an address cannot be
// bound or a folder not made at the start, or a file could not be
// written.
int run_serve(const ServeConfig &config);

}  // namespace brindle

#endif
