// serve.cc: the serve command's loop: collector, site builds, HTTP and the
// live match, side by side on the GLib main loop.
#include "host/serve/serve.h"

#include <glib-unix.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "host/listen/collector_service.h"
#include "host/listen/notify.h"
#include "host/platform/error_stream.h"
#include "host/report/json_writer.h"
#include "host/report/report_output.h"
#include "host/text/terminal_text.h"
#include "host/serve/live_match.h"
#include "host/serve/serve_metrics.h"
#include "host/serve/site_rebuild.h"
#include "host/serve/site_server.h"
#include "host/platform/file_tree.h"

namespace brindle {

namespace {

// Keeps one Serve object running on the GLib main loop until SIGTERM or SIGINT. run() builds the
// parts, then a timer calls look() each second: it gets a fingerprint of the log folders, gives
// that to the site rebuild and, at a separate interval, calls live_tick(), which picks the sources
// with recent lines. Child processes build the site and read the live matches, with command lines
// made by site_command() and live_command(), and their results come back through callbacks that
// update counts_. Those callbacks hold a pointer to the Serve, so it must stay in place while the
// parts exist.
constexpr guint kLookEveryMs = 1000;
// This is 64 bits wide, so products of settings in seconds do not overflow: 3600 s gives
// 3600000000, more than a 32-bit int holds.
constexpr int64_t kSecondUs = G_USEC_PER_SEC;

void report(const std::string &error) {
  report_error("%s", terminal_safe(error.c_str()).c_str());
}

// Works on the text alone and follows no symbolic links: a relative path is put after the current
// directory, and "/logs/./eu/" becomes "/logs/eu".
std::string canonical(const std::string &path) {
  gchar *made = g_canonicalize_filename(path.c_str(), nullptr);
  std::string result = made;
  g_free(made);
  return result;
}

std::string utc_now() {
  GDateTime *now = g_date_time_new_now_utc();
  gchar *text = g_date_time_format(now, "%Y-%m-%dT%H:%M:%SZ");
  std::string result = text;
  g_free(text);
  g_date_time_unref(now);
  return result;
}

class Serve {
 public:
  explicit Serve(const ServeConfig &config) : config_(config), settings_(config.settings) {}
  // After its main loop, run() waits for builds and live runs before it returns, so no child still
  // needs the generated configuration in this folder.
  ~Serve() {
    if (!state_dir_.empty()) remove_tree(state_dir_);
  }

  int run();

  // The main loop's callbacks.
  void look();
  void live_tick();
  void stop();
  void reload();
  void watchdog() { tell("WATCHDOG=1"); }

 private:
  bool collecting() const { return settings_.udp || settings_.http; }
  // The folders the site reads, in order: those configured, then the
  // collector's other source folders under log_root.
  std::vector<std::string> base_folders() const;
  std::vector<std::string> extra_folders() const;
  std::vector<std::string> site_command();
  std::vector<std::string> live_command(const std::string &folder, const std::string &name) const;
  CollectorRules rules_with_folders(const ServeSettings &settings) const;
  void rebuilt(const RebuildOutcome &outcome);
  std::string site_status() const;
  void write_own_status();
  std::string live_page() const;
  void tell(const std::string &state) {
    std::string error;
    if (!notifier_.send(state, &error)) report(error);
  }

  // A reference, so the configuration must outlive this object. settings_ below is a copy that
  // reload() can replace.
  const ServeConfig &config_;
  ServeSettings settings_;  // in force
  std::string state_dir_;   // a generated configuration for the builds
  GMainLoop *main_ = nullptr;
  Notifier notifier_;
  std::unique_ptr<CollectorService> collector_;
  std::unique_ptr<SiteServer> http_;
  std::unique_ptr<SiteRebuild> rebuild_;
  std::unique_ptr<LiveMatches> live_;
  FolderWatch watch_;
  std::set<std::string> finished_;  // files the collector finished
  ServeCounts counts_;
  bool live_now_ = false;
  std::string last_result_;  // "ok", "failed" or empty before any
  std::string last_rebuild_at_;
  int64_t last_live_us_ = 0;
};

// One of three settings wins, in this order: log_dirs, servers, log_dir. They are not merged, and
// with none set the list is empty.
std::vector<std::string> Serve::base_folders() const {
  std::vector<std::string> folders;
  if (!settings_.log_dirs.empty()) {
    folders = settings_.log_dirs;
  } else if (!settings_.servers.empty()) {
    for (const auto &server : settings_.servers) folders.push_back(server.second);
  } else if (!settings_.log_dir.empty()) {
    folders.push_back(settings_.log_dir);
  }
  return folders;
}

// Folders count as the same when their canonical paths match, so one already configured is not
// read twice. Names beginning with a dot are passed over. An unset or unreadable log_root gives no
// extras.
std::vector<std::string> Serve::extra_folders() const {
  std::vector<std::string> extras;
  if (settings_.log_root.empty()) return extras;
  std::set<std::string> known;
  for (const std::string &folder : base_folders()) known.insert(canonical(folder));
  GDir *dir = g_dir_open(settings_.log_root.c_str(), 0, nullptr);
  if (dir == nullptr) return extras;
  while (const gchar *name = g_dir_read_name(dir)) {
    if (name[0] == '.') continue;
    std::string path = settings_.log_root + "/" + name;
    if (!g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) || known.count(canonical(path)) > 0) {
      continue;
    }
    extras.push_back(path);
  }
  g_dir_close(dir);
  // The directory's own order is arbitrary; sorting keeps the command line and the watched list
  // the same from call to call.
  std::sort(extras.begin(), extras.end());
  return extras;
}

// The folders reach the child in one of three ways. With log_dirs they are arguments, followed by
// the extras; with servers and extras a generated configuration names them all; with extras but
// neither of those, log_dir is listed before them. In the remaining cases no folder arguments are
// added, and the child is left to its options.
std::vector<std::string> Serve::site_command() {
  std::vector<std::string> argv = {config_.program};
  std::vector<std::string> options = config_.child_options;
  std::vector<std::string> folders;
  std::vector<std::string> extras = extra_folders();
  if (!settings_.log_dirs.empty()) {
    folders = settings_.log_dirs;
    folders.insert(folders.end(), extras.begin(), extras.end());
  } else if (!settings_.servers.empty() && !extras.empty()) {
    // The configuration's servers keep their names; the collector's other
    // folders join them under their own.
    GKeyFile *file = g_key_file_new();
    if (!config_.config_path.empty()) {
      g_key_file_load_from_file(file, config_.config_path.c_str(), G_KEY_FILE_KEEP_COMMENTS,
                                nullptr);
    }
    std::set<std::string> names;
    for (const auto &server : settings_.servers) names.insert(server.first);
    for (const std::string &extra : extras) {
      gchar *base = g_path_get_basename(extra.c_str());
      std::string name = base;
      g_free(base);
      std::string unique = name;
      // A server may already bear the folder's name: with "eu" taken the extra becomes "eu-2", or
      // "eu-3" if that is taken too.
      for (int n = 2; names.count(unique) > 0; n++) unique = name + "-" + std::to_string(n);
      names.insert(unique);
      g_key_file_set_string(file, "servers", unique.c_str(), extra.c_str());
    }
    std::string path = state_dir_ + "/brindle.ini";
    g_key_file_save_to_file(file, path.c_str(), nullptr);
    g_key_file_free(file);
    // The child has to read the generated file, so the path after each "-c" is replaced. Without a
    // configuration path the option is put in front instead: inserting the path first and "-c"
    // second leaves them in the right order.
    for (size_t i = 0; i + 1 < options.size(); i++) {
      if (options[i] == "-c") options[i + 1] = path;
    }
    if (config_.config_path.empty()) {
      options.insert(options.begin(), path);
      options.insert(options.begin(), "-c");
    }
  } else if (!extras.empty()) {
    if (!settings_.log_dir.empty()) folders.push_back(settings_.log_dir);
    folders.insert(folders.end(), extras.begin(), extras.end());
  }
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), config_.site_options.begin(), config_.site_options.end());
  argv.push_back("--no-progress");
  argv.push_back("site");
  argv.push_back(config_.out_dir);
  argv.insert(argv.end(), folders.begin(), folders.end());
  return argv;
}

std::vector<std::string> Serve::live_command(const std::string &folder,
                                             const std::string &name) const {
  std::vector<std::string> argv = {config_.program};
  argv.insert(argv.end(), config_.child_options.begin(), config_.child_options.end());
  for (const char *word : {"--no-progress", "--format", "json", "matches"}) argv.push_back(word);
  argv.push_back(name);
  argv.push_back(folder);
  return argv;
}

CollectorRules Serve::rules_with_folders(const ServeSettings &settings) const {
  CollectorRules rules = settings.rules;
  rules.folders.clear();
  for (const auto &server : settings.servers) rules.folders[server.first] = server.second;
  return rules;
}

// The time is set for a failed build too; last_result_ tells which it was. The status is written
// last, so that it holds the new counts.
void Serve::rebuilt(const RebuildOutcome &outcome) {
  counts_.last_rebuild_seconds = outcome.seconds;
  last_rebuild_at_ = utc_now();
  if (outcome.ok) {
    counts_.rebuilds_ok++;
    last_result_ = "ok";
    g_printerr("brindle serve: site rebuilt in %.1f s\n", outcome.seconds);
  } else {
    counts_.rebuilds_failed++;
    last_result_ = "failed";
    g_printerr("brindle serve: the site could not be rebuilt (exit status %d); the old site "
               "stays\n",
               outcome.exit_status);
  }
  write_own_status();
}

// Gives one member without outer braces, so that it can join the collector's status or be wrapped
// by write_own_status(). live_ must exist by the time it is called. Results and times are fixed
// words and plain timestamps and go in as they are, while source names are escaped.
std::string Serve::site_status() const {
  std::string out = "\"site\":{\"rebuilds\":" + std::to_string(counts_.rebuilds_ok) +
                    ",\"failed_rebuilds\":" + std::to_string(counts_.rebuilds_failed) +
                    ",\"last_result\":";
  out += last_result_.empty() ? "null" : "\"" + last_result_ + "\"";
  out += ",\"last_rebuild\":";
  out += last_rebuild_at_.empty() ? "null" : "\"" + last_rebuild_at_ + "\"";
  char seconds[32];
  g_ascii_formatd(seconds, sizeof seconds, "%.3f", counts_.last_rebuild_seconds);
  out += std::string(",\"last_rebuild_seconds\":") + seconds + ",\"live\":[";
  bool first = true;
  for (const LiveRead &read : live_->reads()) {
    out += first ? "" : ",";
    first = false;
    append_json_string(&out, read.name.data(), read.name.size());
  }
  out += "]}";
  return out;
}

// With a collector the status is its to write, and site_status() reaches it through
// status_members. Without one the file holds the site part alone, and with no log_root none is
// written.
void Serve::write_own_status() {
  std::string error;
  if (collector_) {
    if (!collector_->write_status(&error)) report(error);
  } else if (!settings_.log_root.empty()) {
    if (!replace_file(settings_.log_root + "/status.json", "{" + site_status() + "}\n", 0644,
                      &error)) {
      report("cannot write the status file: " + error);
    }
  }
}

std::string Serve::live_page() const {
  // The site's shared script (its name carries its hash) follows live.json.
  std::string script;
  GDir *dir = g_dir_open(config_.out_dir.c_str(), 0, nullptr);
  if (dir != nullptr) {
    while (const gchar *name = g_dir_read_name(dir)) {
      std::string file = name;
      // A match needs at least one character between the 5 of "site-" and the 3 of ".js", hence
      // more than 8. When nothing matches, script stays empty and the page gets no script element.
      if (file.rfind("site-", 0) == 0 && file.size() > 8 &&
          file.compare(file.size() - 3, 3, ".js") == 0) {
        script = file;
      }
    }
    g_dir_close(dir);
  }
  return live_html(live_->reads(), settings_.site_title, script);
}

// The watch is told which files the collector still has open and which it has finished, beside the
// folders themselves. Intervals are measured on the monotonic clock, which a change of the system
// time does not move; the wall clock is handed over as well.
void Serve::look() {
  int64_t now = g_get_monotonic_time();
  std::set<std::string> open;
  if (collector_) {
    for (const SourceView &source : collector_->collector()->sources()) {
      if (!source.open_file.empty()) open.insert(source.open_file);
    }
  }
  std::vector<std::string> folders = base_folders();
  std::vector<std::string> extras = extra_folders();
  folders.insert(folders.end(), extras.begin(), extras.end());
  std::string fingerprint =
      watch_.look(folders, open, finished_,
                  static_cast<int64_t>(settings_.settle_seconds) * kSecondUs, now,
                  g_get_real_time());
  rebuild_->tick(fingerprint, static_cast<int64_t>(settings_.min_rebuild_seconds) * kSecondUs,
                 now);
  if (now - last_live_us_ >= static_cast<int64_t>(settings_.live_seconds) * kSecondUs) {
    last_live_us_ = now;
    live_tick();
  }
}

void Serve::live_tick() {
  std::vector<LiveSource> sources;
  if (collector_) {
    // What arrived so far is in the files the runs read.
    collector_->collector()->flush(g_get_real_time());
    // Wall-clock time, since last_line_us is compared with it: with live_idle_seconds at 300, a
    // line from 299 s ago keeps the source live and one from 301 s ago does not.
    int64_t since = g_get_real_time() -
                    static_cast<int64_t>(settings_.live_idle_seconds) * kSecondUs;
    for (const SourceView &source : collector_->collector()->sources()) {
      if (!source.open_file.empty() && source.last_line_us >= since) {
        sources.push_back({source.name, source.open_file});
      }
    }
  }
  live_now_ = !sources.empty();
  live_->refresh(sources);
}

void Serve::stop() {
  tell("STOPPING=1");
  g_main_loop_quit(main_);
}

// The new values go into a copy, so a failed read leaves settings_ untouched. After RELOADING=1
// the service manager takes the server as reloading until READY=1, so both outcomes have to reach
// the last line.
void Serve::reload() {
  tell("RELOADING=1");
  ServeSettings fresh = settings_;
  std::string error;
  bool read = true;
  if (config_.reload) read = config_.reload(&fresh, &error);
  if (!read) {
    report("the configuration was not reloaded: " + error);
    if (collector_) collector_->reconfigure(collector_->rules());
  } else {
    // The addresses and limits stay as they were bound.
    fresh.udp = settings_.udp;
    fresh.bind = settings_.bind;
    fresh.http = settings_.http;
    fresh.http_bind = settings_.http_bind;
    fresh.serve_bind = settings_.serve_bind;
    fresh.log_dirs = settings_.log_dirs;
    fresh.log_root = settings_.log_root;
    settings_ = fresh;
    if (collector_) collector_->reconfigure(rules_with_folders(settings_));
    rebuild_->ask();
    g_printerr("brindle serve: configuration reloaded; the site is rebuilt\n");
  }
  tell("READY=1");
}

gboolean on_look(gpointer data) {
  static_cast<Serve *>(data)->look();
  return G_SOURCE_CONTINUE;
}

// The source stays attached, as run() removes it by its id later; a second signal just quits the
// loop again.
gboolean on_stop(gpointer data) {
  static_cast<Serve *>(data)->stop();
  return G_SOURCE_CONTINUE;
}

gboolean on_reload(gpointer data) {
  static_cast<Serve *>(data)->reload();
  return G_SOURCE_CONTINUE;
}

gboolean on_watchdog(gpointer data) {
  static_cast<Serve *>(data)->watchdog();
  return G_SOURCE_CONTINUE;
}

int Serve::run() {
  std::string error;
  if (!notifier_.open(&error)) {
    report(error);
    return 1;
  }
  GError *failure = nullptr;
  gchar *made = g_dir_make_tmp("brindle-serve-XXXXXX", &failure);
  if (made == nullptr) {
    report(std::string("cannot make a temporary folder: ") + failure->message);
    g_error_free(failure);
    return 1;
  }
  state_dir_ = made;
  g_free(made);

  rebuild_ = std::make_unique<SiteRebuild>([this] { return site_command(); },
                                           [this](const RebuildOutcome &o) { rebuilt(o); });
  // Made before the collector, whose status callback goes through site_status() to live_.
  live_ = std::make_unique<LiveMatches>(
      [this](const std::string &folder, const std::string &name) {
        return live_command(folder, name);
      },
      [this] { counts_.live_runs++; });

  if (collecting()) {
    CollectorServiceConfig service;
    service.udp = settings_.udp;
    service.bind = settings_.bind;
    service.http = settings_.http;
    service.http_bind = settings_.http_bind;
    service.out_dir = settings_.log_root;
    service.rules = rules_with_folders(settings_);
    service.on_file_finished = [this](const std::string &path) { finished_.insert(path); };
    service.status_members = [this] { return site_status(); };
    collector_ = std::make_unique<CollectorService>();
    if (!collector_->start(service, &error)) {
      report(error);
      return 1;
    }
  }

  SiteServerConfig site;
  site.root = config_.out_dir;
  site.gzip = settings_.gzip;
  site.max_connections = settings_.max_connections;
  site.idle_seconds = settings_.idle_seconds;
  site.metrics_from = settings_.metrics_from;
  SiteServerParts parts;
  parts.live_running = [this] { return live_now_; };
  parts.live_html = [this] { return live_page(); };
  parts.live_json = [this] { return live_json(live_->reads()); };
  parts.live_seconds = settings_.live_seconds;
  parts.metrics = [this] {
    std::vector<SourceView> sources;
    uint64_t drops = 0;
    if (collector_) {
      sources = collector_->collector()->sources();
      drops = collector_->kernel_drops();
    }
    return metrics_text(counts_, sources, drops);
  };
  parts.count_reply = [this](unsigned code) { counts_.replies[code]++; };
  http_ = std::make_unique<SiteServer>(site, parts);
  Endpoint bound;
  if (!http_->start(settings_.serve_bind, &bound, &error)) {
    report(error);
    if (collector_) collector_->finish();
    return 1;
  }

  main_ = g_main_loop_new(nullptr, FALSE);
  std::vector<guint> sources;
  sources.push_back(g_timeout_add(kLookEveryMs, on_look, this));
  if (notifier_.watchdog_us() > 0) {
    // Half the watchdog time, in milliseconds: 30 s gives 30000000 / 2 / 1000 = 15000. A period
    // that rounds down to 0 becomes 1.
    guint every = static_cast<guint>(notifier_.watchdog_us() / 2 / 1000);
    sources.push_back(g_timeout_add(every > 0 ? every : 1, on_watchdog, this));
  }
  sources.push_back(g_unix_signal_add(SIGTERM, on_stop, this));
  sources.push_back(g_unix_signal_add(SIGINT, on_stop, this));
  sources.push_back(g_unix_signal_add(SIGHUP, on_reload, this));
  if (collector_ && settings_.udp) {
    g_printerr("brindle serve: receiving on %s (receive buffer %d bytes)\n",
               collector_->bind_text().c_str(), collector_->receive_buffer());
  }
  if (collector_ && settings_.http) {
    g_printerr("brindle serve: receiving HTTP on %s\n", collector_->http_text().c_str());
  }
  g_printerr("brindle serve: serving %s on http://%s/\n",
             terminal_safe(config_.out_dir.c_str()).c_str(), endpoint_text(bound).c_str());
  // Sent only after the collector, if any, and the site server have started, so whoever waits for
  // it finds them up.
  tell("READY=1\nSTATUS=serving");
  look();  // the first build starts at once

  g_main_loop_run(main_);

  // The sources go first: live_->wait() below turns the same main context, where a remaining
  // look() could start new runs and a signal would quit a loop already released.
  for (guint id : sources) g_source_remove(id);
  g_main_loop_unref(main_);
  http_->stop();
  // A build or run under way finishes: its folder is swapped whole or not.
  rebuild_->wait();
  live_->wait();
  bool ok = true;
  if (collector_) ok = collector_->finish();
  // Comes after the waits and the collector's finish, so the result of a last build is in it.
  write_own_status();
  return ok ? 0 : 1;
}

}  // namespace

int run_serve(const ServeConfig &config) {
  Serve serve(config);
  return serve.run();
}

}  // namespace brindle
