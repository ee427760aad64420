// listen_command.cc: `brindle listen`: the bind address and the [listen]
// settings into the UDP collector (host/listen), which runs until a signal.
#include "host/cli/commands.h"
#include "host/listen/listener.h"
#include "host/platform/error_stream.h"
#include "host/report/terminal_text.h"

namespace brindle {

int run_listen_command(Session *session) {
  const Options &options = session->options;
  const Settings &settings = session->settings;
  ListenConfig config;
  std::string error;
  bool from_option = !options.bind.empty();
  const std::string &bind = from_option ? options.bind : settings.listen_bind;
  if (!parse_endpoint(bind, &config.bind, &error)) {
    report_error("%s: %s", from_option ? "--bind" : "configuration: [listen] bind",
                 terminal_safe(error.c_str()).c_str());
    return kExitUsage;
  }
  if (!parse_sources(settings.listen_sources, &config.sources, &error)) {
    report_error("configuration: [listen] sources: %s", terminal_safe(error.c_str()).c_str());
    return kExitUsage;
  }
  config.secret = settings.listen_secret;
  config.out_dir = options.out_dir;
  return run_listener(config) == 0 ? kExitReport : kExitNoReport;
}

}  // namespace brindle
