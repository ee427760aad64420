// app.cc: the brindle program from its command line to its exit status.
#include "host/cli/app.h"

#include <cstdio>
#include <string>
#include <vector>

#include "host/cli/commands.h"
#include "host/cli/config_file.h"
#include "host/cli/options.h"
#include "host/platform/error_stream.h"
#include "host/platform/host_layer.h"
#include "host/platform/plugin_loader.h"
#include "host/platform/weapon_awards.h"
#include "host/text/terminal_text.h"

#ifndef BRINDLE_VERSION
// Used when the build defines no version. Any replacement must also be a string literal, because
// the version output joins it to "brindle " at compile time.
#define BRINDLE_VERSION "unknown"
#endif

namespace brindle {

namespace {

// Fills the host layer's bans and weights and the HostConfig fields.
void apply_settings(const Settings &settings, HostConfig *config) {
  // The reset comes before the bans and weights are set, so a second session in the same process
  // does not build on the first one's settings.
  host_reset();
  for (const auto &name : settings.banned_names) host_ban_name(name);
  for (const auto &id : settings.banned_ids) host_ban_id(id);
  for (const auto &weight : settings.weapon_weights) {
    host_set_weapon_weight(weight.first, weight.second);
  }
  config->identity_mode = settings.identity_mode;
  config->min_rate_seconds = settings.min_rate_seconds;
  config->max_log_age_months = settings.max_log_age_months;
  config->weapon_awards_enabled = settings.weapon_awards_enabled ? 1 : 0;
  // The caller owns this table from here on: run_session destroys it once the command has
  // finished.
  config->weapon_awards = new_weapon_awards(settings.award_weapons);
}

// Which plug-ins a command loads: parse needs the parser alone, listen and
// serve none.
bool load_plugins(Session *session) {
  Command command = session->options.command;
  // The serve command's builds and runs load them in processes of their own.
  if (command == Command::kListen || command == Command::kServe) return true;
  std::string error;
  Modules &modules = session->modules;
  std::string looked;
  // The search also records where it looked, which the error below needs to tell the user when the
  // folder comes back empty.
  session->plugin_folder = plugin_folder(session->options.plugin_dir, &looked);
  const std::string &folder = session->plugin_folder;
  if (folder.empty()) {
    report_error("cannot find the plug-ins liblogscan.so, libtallier.so and libranker.so: "
                 "looked in %s (name their folder with --plugin-dir)",
                 looked.c_str());
    return false;
  }
  // Init shares the short path with parse: both open logscan and leave tallier and ranker alone.
  bool parser_only =
      session->options.command == Command::kParse || session->options.command == Command::kInit;
  // The plug-ins are opened one after another and the first failure stops the chain, so the error
  // text belongs to the plug-in that failed.
  if ((modules.logscan = open_plugin(folder, "logscan", &error)) == nullptr ||
      (!parser_only && ((modules.tallier = open_plugin(folder, "tallier", &error)) == nullptr ||
                        (modules.ranker = open_plugin(folder, "ranker", &error)) == nullptr))) {
    report_error("cannot load a plug-in: %s", error.c_str());
    return false;
  }
  return true;
}

// Reads --config. Unknown groups and keys are warnings, or with
// --strict-config errors. Returns false after reporting an error.
bool load_configuration(const Options &options, Settings *settings) {
  std::string error;
  std::vector<std::string> unknown;
  const char *path = options.config_path.c_str();
  if (!load_settings(options.config_path, settings, &error, &unknown)) {
    report_error("configuration %s: %s", path, error.c_str());
    return false;
  }
  // The loop goes through the whole list before the result is decided, so a strict run reports
  // every unknown entry at once instead of stopping at the first.
  for (const std::string &warning : unknown) {
    if (options.strict_config) {
      std::string line = "configuration " + options.config_path + ": " + warning;
      // The line is passed as an argument and not as the format, so a percent sign in the path or
      // the key is printed as it stands.
      report_error("%s", terminal_safe(line.c_str(), line.size()).c_str());
    } else {
      report_warning("configuration %s: %s", path, warning.c_str());
    }
  }
  // Two unknown keys give two errors and false under --strict-config, but two warnings and true
  // without it.
  return !(options.strict_config && !unknown.empty());
}

int run_command(Session *session) {
  switch (session->options.command) {
    case Command::kParse:
      return run_parse_command(session);
    case Command::kReport:
      return run_report_command(session);
    case Command::kCheck:
      return run_check_command(session);
    case Command::kListen:
      return run_listen_command(session);
    case Command::kExplain:
      return run_explain_command(session);
    case Command::kSite:
      return run_site_command(session);
    case Command::kInit:
      return run_init_command(session);
    case Command::kMatches:
      return run_matches_command(session);
    case Command::kServe:
      return run_serve_command(session);
    // A command without a case above ends as a usage error instead of passing for a finished run.
    default:
      report_error("%s is not available in this build", command_name(session->options.command));
      return kExitUsage;
  }
}

// One session of the command: configuration, plug-ins, the run. Explain
// sets *explain_key when PLAYER was a name that one player used (in
// identity mode 1, where the key is the id): then it runs again with that.
int run_session(const Options &options, std::string *explain_key) {
  Session session;
  session.options = options;
  // Set before the configuration is read, so that --quiet also covers the warnings about unknown
  // keys.
  set_warnings_shown(!options.quiet);
  if (!options.config_path.empty() && !load_configuration(options, &session.settings)) {
    return kExitUsage;
  }
  // Folders on the command line win over the configured servers, and those win over a single
  // log_dir. The sources are never merged: one LOG_DIR argument is enough to leave every
  // configured server out.
  if (!options.log_dirs.empty()) {
    session.folders = folders_named_by_base_name(options.log_dirs);
  } else if (!session.settings.servers.empty()) {
    for (const auto &server : session.settings.servers) {
      session.folders.push_back({server.first, server.second});
    }
  } else if (!session.settings.log_dir.empty()) {
    session.folders = folders_named_by_base_name({session.settings.log_dir});
  }
  // The first folder also serves as the single log directory. It stays empty when no source named
  // a folder, which the next test relies on.
  if (!session.folders.empty()) session.log_dir = session.folders[0].path;
  Command command = options.command;
  // Parse, listen and serve may go on without a log folder. The other commands stop here, before
  // any plug-in is loaded.
  if (session.log_dir.empty() && command != Command::kParse && command != Command::kListen &&
      command != Command::kServe) {
    // Report is sent to the general help, while the others are sent to their own page, as in
    // "brindle help check".
    std::string help = command == Command::kReport ? std::string("brindle --help")
                                                   : std::string("brindle help ") +
                                                         command_name(command);
    report_error("no log folder given: name it as LOG_DIR on the command line (see %s), or "
                 "as log_dir in a configuration file given with -c FILE",
                 help.c_str());
    return kExitUsage;
  }
  if (!load_plugins(&session)) return kExitUsage;

  // This follows the last early return, so the awards table it creates always reaches the matching
  // destroy below. A new return in between would have to free the table itself.
  apply_settings(session.settings, &session.config);
  session.config.parser_module = session.modules.logscan;
  session.config.skill_module = session.modules.ranker;
  int status = run_command(&session);
  // The configuration still points to this table while the command runs, so it can go only
  // afterwards.
  g_hash_table_destroy(session.config.weapon_awards);
  host_reset();
  *explain_key = session.explain_key;
  return status;
}

}  // namespace

int run_brindle(int argc, char **argv) {
  // Installed before the options are parsed, so that even a bad command line is reported through
  // it.
  install_error_stream();
  Options options;
  std::string error;
  if (!parse_options(argc, argv, &options, &error)) {
    report_error("%s (see brindle --help)", error.c_str());
    return kExitUsage;
  }
  if (options.show_help) {
    std::fputs(options.help_text.c_str(), stdout);
    // Output to stdout may be buffered, so a failed write can show up only at the flush. Checking
    // it turns help text that could not be written into a failing exit status.
    return std::fflush(stdout) == 0 ? kExitReport : kExitNoReport;
  }
  if (options.show_version) {
    std::puts("brindle " BRINDLE_VERSION);
    return std::fflush(stdout) == 0 ? kExitReport : kExitNoReport;
  }

  std::string explain_key;
  int status = run_session(options, &explain_key);
  // A key left by the first session starts one more, with the same options except for the player,
  // and its status replaces the first. A key set by the second session is not followed, so there
  // are at most two.
  if (!explain_key.empty()) {
    Options by_key = options;
    by_key.player = explain_key;
    status = run_session(by_key, &explain_key);
  }
  finish_error_stream();
  return status;
}

}  // namespace brindle
