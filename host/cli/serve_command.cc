// serve_command.cc: `brindle serve`: the options and the [serve] and
// [listen] settings into the serve loop (host/serve), which runs until a
// signal and reads the settings again on SIGHUP.
#include <glib.h>

#include <cstdlib>

#include "host/cli/commands.h"
#include "host/cli/listen_settings.h"
#include "host/platform/error_stream.h"
#include "host/text/terminal_text.h"
#include "host/serve/serve.h"

namespace brindle {

namespace {

// The settings of one reading of the configuration. False with the
// message in *error for one that is wrong.
bool read_serve_settings(const Options &options, const Settings &settings, ServeSettings *out,
                         std::string *error) {
  // Everything is gathered in a local value and copied to *out only after the last check, so a
  // refused configuration leaves the caller's settings as they were.
  ServeSettings read;
  read.log_dirs = options.log_dirs;
  read.servers = settings.servers;
  read.log_dir = settings.log_dir;
  // Collecting when [listen] or the command line asks for it.
  std::string bind = !options.bind.empty() ? options.bind
                     : settings.listen_given ? settings.listen_bind
                                             : "none";
  // UDP and HTTP are decided separately, each by the command line first, then [listen], then
  // "none". With --bind alone and no [listen] section, http is still "none".
  std::string http = !options.http.empty() ? options.http
                     : settings.listen_given ? settings.listen_http_bind
                                             : "none";
  bool on = false;
  // The chain stops at the first failure, so *error is about that one. The label passed along
  // follows where the value came from, so the message points to the option or to the configuration
  // key.
  if (!read_listen_address(bind, options.bind.empty() ? "configuration: [listen] bind" : "--bind",
                           &read.udp, &read.bind, error) ||
      !read_listen_address(http,
                           options.http.empty() ? "configuration: [listen] http_bind" : "--http",
                           &read.http, &read.http_bind, error) ||
      !read_listen_rules(settings, &read.rules, error) ||
      !read_listen_address(options.serve.empty() ? settings.serve_bind : options.serve,
                           options.serve.empty() ? "configuration: [serve] bind" : "--serve", &on,
                           &read.serve_bind, error)) {
    return false;
  }
  if (!on) {
    *error = "serve: the site must be served on an address ([serve] bind, --serve)";
    return false;
  }
  read.log_root = settings.serve_log_root;
  // log_root may stay empty as long as nothing is collected; then the logs must come from one of
  // the folders checked at the end.
  if ((read.udp || read.http) && read.log_root.empty()) {
    *error = "serve: collecting needs [serve] log_root, the folder of the sources' folders "
             "and of status.json";
    return false;
  }
  read.settle_seconds = settings.serve_settle_seconds;
  read.min_rebuild_seconds = settings.serve_min_rebuild_seconds;
  read.live_seconds = settings.serve_live_seconds;
  read.live_idle_seconds = settings.serve_live_idle_seconds;
  read.max_connections = settings.serve_max_connections;
  read.idle_seconds = settings.serve_idle_seconds;
  read.gzip = settings.serve_gzip;
  read.metrics_from = settings.serve_metrics_from;
  read.site_title = settings.site_title;
  // The values are unsigned, so zero is the only one to refuse. The other numeric [serve] settings
  // are not in this table and may be 0.
  const struct {
    guint32 value;
    const char *key;
  } at_least_one[] = {{settings.serve_live_seconds, "live_seconds"},
                      {settings.serve_max_connections, "max_connections"},
                      {settings.serve_idle_seconds, "idle_seconds"}};
  for (const auto &item : at_least_one) {
    if (item.value == 0) {
      *error = std::string("configuration: [serve] ") + item.key + ": must be 1 or more";
      return false;
    }
  }
  // Any one of the four sources is enough: a run that only collects passes with log_root alone.
  if (read.log_dirs.empty() && read.servers.empty() && read.log_dir.empty() &&
      read.log_root.empty()) {
    *error = "serve: no log folder given: name it as LOG_DIR, in [servers] or as log_dir, or "
             "collect into [serve] log_root";
    return false;
  }
  *out = read;
  return true;
}

std::string this_program() {
  // The link gives the path of the running executable however it was started. The bare name is the
  // fallback when the link cannot be read, and g_free accepts the null of that case.
  gchar *path = g_file_read_link("/proc/self/exe", nullptr);
  std::string result = path != nullptr ? path : "brindle";
  g_free(path);
  return result;
}

}  // namespace

int run_serve_command(Session *session) {
  const Options &options = session->options;
  ServeConfig config;
  std::string error;
  bool ok = read_serve_settings(options, session->settings, &config.settings, &error);
  // Checked after the settings and only if they were good, so their message is not overwritten.
  // The reload below does not repeat this check.
  ok = ok && notify_usable(options.notify, &error);
  if (!ok) {
    report_error("%s", terminal_safe(error.c_str()).c_str());
    return kExitUsage;
  }
  config.out_dir = options.out_dir;
  config.program = this_program();
  config.config_path = options.config_path;
  // This assignment replaces the whole list, so it has to come before the options appended below.
  // Options that were not given are left out instead of being passed with an empty value.
  if (!options.config_path.empty()) config.child_options = {"-c", options.config_path};
  if (!options.plugin_dir.empty()) {
    config.child_options.push_back("--plugin-dir");
    config.child_options.push_back(options.plugin_dir);
  }
  if (options.quiet) config.child_options.push_back("--quiet");
  if (!options.theme_dir.empty()) {
    config.site_options = {"--theme", options.theme_dir};
  }
  // The callback holds its own copies of the options and the path, so it does not depend on the
  // session. Since the same options are applied to each fresh reading, the command line keeps
  // winning: after a start with --serve, a changed [serve] bind has no effect.
  Options given = options;
  std::string path = options.config_path;
  config.reload = [path, given](ServeSettings *settings, std::string *reason) {
    // Success with *settings untouched.
    if (path.empty()) return true;  // the built-in defaults do not change
    Settings fresh;
    if (!load_settings(path, &fresh, reason)) {
      *reason = "configuration " + path + ": " + *reason;
      return false;
    }
    // The same checks as at the start; on failure *settings keeps its old values and *reason says
    // why.
    return read_serve_settings(given, fresh, settings, reason);
  };
  return run_serve(config) == 0 ? kExitReport : kExitNoReport;
}

}  // namespace brindle
