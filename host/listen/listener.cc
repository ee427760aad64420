// listener.cc: the collector's foreground loop.
#include "host/listen/listener.h"

#include <glib-unix.h>
#include <glib.h>
#include <signal.h>

#include <vector>

#include "host/listen/collector_service.h"
#include "host/listen/notify.h"
#include "host/platform/error_stream.h"
#include "host/text/terminal_text.h"

namespace brindle {

namespace {

// OUT_DIR comes from the command line and may hold any byte.
void report(const std::string &error) {
  // Passed as an argument, not as the format, so a '%' in a path is printed as it is.
  report_error("%s", terminal_safe(error.c_str()).c_str());
}

// Everything the loop's callbacks share.
struct Loop {
  const ListenConfig *config = nullptr;
  GMainLoop *main = nullptr;
  CollectorService *service = nullptr;
  Notifier *notifier = nullptr;
};

void tell_manager(const Loop &loop, const std::string &state) {
  std::string error;
  // A failed message is only reported; the collector goes on receiving.
  if (!loop.notifier->send(state, &error)) report(error);
}

gboolean on_watchdog(gpointer data) {
  tell_manager(*static_cast<Loop *>(data), "WATCHDOG=1");
  return G_SOURCE_CONTINUE;
}

gboolean on_stop(gpointer data) {
  Loop *loop = static_cast<Loop *>(data);
  tell_manager(*loop, "STOPPING=1");
  g_main_loop_quit(loop->main);
  // The source must outlive this call, because run_listener removes it by its id after the loop.
  return G_SOURCE_CONTINUE;
}

gboolean on_reload(gpointer data) {
  Loop *loop = static_cast<Loop *>(data);
  tell_manager(*loop, "RELOADING=1");
  // The reload fills a copy of the rules from the start, so one that fails halfway leaves nothing
  // of itself in force.
  CollectorRules rules = loop->config->rules;
  std::string error;
  bool read = true;
  if (loop->config->reload) read = loop->config->reload(&rules, &error);
  if (!read) {
    report("the configuration was not reloaded: " + error);
    // Hands the service the rules it already holds, not the partly filled copy.
    loop->service->reconfigure(loop->service->rules());
  } else {
    loop->service->reconfigure(rules);
    g_printerr("brindle listen: configuration reloaded\n");
  }
  // Sent after a failed reload too, since the manager takes the service to be reloading until
  // READY=1 comes.
  tell_manager(*loop, "READY=1");
  return G_SOURCE_CONTINUE;
}

}  // namespace

int run_listener(const ListenConfig &config) {
  std::string error;
  Notifier notifier;
  CollectorServiceConfig service_config;
  service_config.udp = config.udp;
  service_config.bind = config.bind;
  service_config.http = config.http;
  service_config.http_bind = config.http_bind;
  service_config.out_dir = config.out_dir;
  service_config.rules = config.rules;
  CollectorService service;
  // The notifier is opened first, so when that fails the service is never started.
  if (!notifier.open(&error) || !service.start(service_config, &error)) {
    report(error);
    return 1;
  }
  Loop loop;
  loop.config = &config;
  loop.notifier = &notifier;
  loop.service = &service;
  loop.main = g_main_loop_new(nullptr, FALSE);
  std::vector<guint> sources;
  if (notifier.watchdog_us() > 0) {
    // Half the manager's interval, in milliseconds: 30000000 us gives 15000. Below 2000 us the
    // division gives 0, which is raised to 1.
    guint every = static_cast<guint>(notifier.watchdog_us() / 2 / 1000);
    sources.push_back(g_timeout_add(every > 0 ? every : 1, on_watchdog, &loop));
  }
  // GLib runs these callbacks from the main loop, not inside a signal handler, so they may
  // allocate and print.
  sources.push_back(g_unix_signal_add(SIGTERM, on_stop, &loop));
  sources.push_back(g_unix_signal_add(SIGINT, on_stop, &loop));
  sources.push_back(g_unix_signal_add(SIGHUP, on_reload, &loop));

  // Printed once the sockets are bound and the signals handled, so whoever waits for these lines
  // can send at once. The test Listener parses their wording.
  if (config.udp) {
    g_printerr("brindle listen: receiving on %s (receive buffer %d bytes)\n",
               service.bind_text().c_str(), service.receive_buffer());
  }
  if (config.http) g_printerr("brindle listen: receiving HTTP on %s\n", service.http_text().c_str());
  tell_manager(loop, "READY=1\nSTATUS=receiving");

  g_main_loop_run(loop.main);

  // The callbacks hold a pointer to the local `loop`, so none may remain after this function
  // returns.
  for (guint id : sources) g_source_remove(id);
  g_main_loop_unref(loop.main);
  return service.finish() ? 0 : 1;
}

}  // namespace brindle
