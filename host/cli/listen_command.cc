// listen_command.cc: `brindle listen`: the addresses and the [listen]
// settings into the collector (host/listen), which runs until a signal and
// reads the settings again on SIGHUP.
#include <glib.h>

#include <cstdlib>

#include "host/cli/commands.h"
#include "host/cli/config_file.h"
#include "host/cli/listen_settings.h"
#include "host/listen/http_body.h"
#include "host/listen/listener.h"
#include "host/platform/error_stream.h"
#include "host/text/terminal_text.h"

namespace brindle {

// Builds the collector's configuration from the [listen] settings and the command line, then runs
// it. run_listen_command() checks the two addresses, the rules and --notify in that order and
// stops at the first failure, so one message is reported and nothing is started.
// read_listen_rules() serves both the start and the reload callback. It gathers the values in a
// local CollectorRules and copies them out only after the last check, so a refused configuration
// leaves the caller's rules as they were.
bool read_listen_rules(const Settings &settings, CollectorRules *rules, std::string *error) {
  const std::string &secret = settings.listen_secret;
  if (!secret.empty() && (g_ascii_isspace(secret.front()) || g_ascii_isspace(secret.back()))) {
    // A server's secret never has them; a space left after "secret =" would
    // silently refuse every line.
    *error = "configuration: [listen] secret: begins or ends with a space";
    return false;
  }
  CollectorRules read;
  read.secret = secret;
  if (!parse_sources(settings.listen_sources, &read.sources, error)) {
    *error = "configuration: [listen] sources: " + *error;
    return false;
  }
  for (const std::string &name : settings.listen_http_sources) {
    if (!valid_http_source(name)) {
      *error = "configuration: [listen] http_sources: item \"" + name +
               "\": the name must be 1 to 32 letters, digits, '_' or '-'";
      return false;
    }
  }
  read.http_sources = settings.listen_http_sources;
  read.max_files_per_minute = settings.listen_max_files_per_minute;
  *rules = read;
  return true;
}

bool read_listen_address(const std::string &text, const std::string &where, bool *on,
                         Endpoint *out, std::string *error) {
  *on = text != "none";
  // For "none", *out is not written, so a caller must look at *on before it uses the endpoint.
  if (!*on) return true;
  if (!parse_endpoint(text, out, error)) {
    *error = where + ": " + *error;
    return false;
  }
  return true;
}

bool notify_usable(bool notify, std::string *error) {
  // A NOTIFY_SOCKET that is set but empty counts as not set. Without --notify its value does not
  // matter.
  const char *notify_socket = std::getenv("NOTIFY_SOCKET");
  if (notify && (notify_socket == nullptr || *notify_socket == '\0')) {
    *error = "--notify: NOTIFY_SOCKET is not set (the service manager sets it)";
    return false;
  }
  return true;
}

int run_listen_command(Session *session) {
  const Options &options = session->options;
  const Settings &settings = session->settings;
  ListenConfig config;
  std::string error;
  // The && chain keeps the message of the first failure. A command-line address replaces the
  // setting whole: `--bind none` turns UDP off even when [listen] bind holds an address. `where`
  // is chosen by the same test, so the message names the place the bad value came from.
  bool ok =
      read_listen_address(options.bind.empty() ? settings.listen_bind : options.bind,
                   options.bind.empty() ? "configuration: [listen] bind" : "--bind", &config.udp,
                   &config.bind, &error) &&
      read_listen_address(options.http.empty() ? settings.listen_http_bind : options.http,
                   options.http.empty() ? "configuration: [listen] http_bind" : "--http",
                   &config.http, &config.http_bind, &error) &&
      read_listen_rules(settings, &config.rules, &error);
  if (ok && !config.udp && !config.http) {
    error = "listen: nothing to receive on: UDP is off (none) and no HTTP address is given";
    ok = false;
  }
  ok = ok && notify_usable(options.notify, &error);
  if (!ok) {
    // The message can quote text from the configuration or the command line, so it goes through
    // terminal_safe() and is passed as an argument, not as the format.
    report_error("%s", terminal_safe(error.c_str()).c_str());
    return kExitUsage;
  }
  config.out_dir = options.out_dir;
  std::string path = options.config_path;
  // `path` is captured by value, so the callback does not depend on `options`. A reload yields
  // CollectorRules only; the addresses and out_dir stay as they were read at the start.
  config.reload = [path](CollectorRules *rules, std::string *reason) {
    if (path.empty()) return true;  // the built-in defaults do not change
    Settings fresh;
    if (!load_settings(path, &fresh, reason)) {
      *reason = "configuration " + path + ": " + *reason;
      return false;
    }
    return read_listen_rules(fresh, rules, reason);
  };
  return run_listener(config) == 0 ? kExitReport : kExitNoReport;
}

}  // namespace brindle
