// app.cc: the brindle program from its command line to its exit status.
#include "host/app.h"

#include <cstdio>
#include <string>

#include "host/config_file.h"
#include "host/error_stream.h"
#include "host/host_layer.h"
#include "host/options.h"
#include "host/parse_command.h"
#include "host/plugin_loader.h"
#include "host/report_json.h"
#include "host/report_output.h"
#include "host/report_text.h"
#include "host/weapon_awards.h"

#ifndef BRINDLE_VERSION
// Fallback for a build that does not define the version. It must be a string literal, since
// --version joins it to "brindle " by literal concatenation.
#define BRINDLE_VERSION "unknown"
#endif

namespace brindle {

namespace {

// The loaded plug-ins; closes whatever was opened.
struct Modules {
  GModule *logscan = nullptr;
  GModule *tallier = nullptr;
  GModule *ranker = nullptr;
  // Closes in the reverse of the order in which run_brindle opens. It also runs after a failed
  // load or a parse command, when some handles are still null.
  ~Modules() {
    close_plugin(ranker);
    close_plugin(tallier);
    close_plugin(logscan);
  }
};

// Fills the host layer's bans and weights and the HostConfig fields.
void apply_settings(const Settings &settings, HostConfig *config) {
  // Comes before the bans and weights below, which go into the host layer rather than into config.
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
  // The caller owns this table: run_brindle destroys it once the command has returned.
  config->weapon_awards = new_weapon_awards(settings.award_weapons);
}

// Describes the lines given as options or, when there are none, standard input. The whole text is
// gathered first and written in one go.
int run_parse(const Options &options, Modules *modules, HostConfig *config) {
  ParserFunctions functions;
  std::string error;
  if (!bind_parser_functions(modules->logscan, &functions, &error)) {
    report_error("the log parser lacks an export: %s", error.c_str());
    return kExitUsage;
  }
  LineInspector inspector(functions, config);
  std::string out;
  if (options.parse_lines.empty()) {
    out = describe_stream(&inspector, stdin);
  } else {
    unsigned number = 0;
    // The number is raised before use, so the first line is number 1 and the second number 2.
    for (const std::string &line : options.parse_lines) out += inspector.describe(line, ++number);
  }
  if (!write_report(out, options.output_path, &error)) {
    report_error("%s", error.c_str());
    return kExitNoReport;
  }
  return kExitReport;
}

int run_report(const Options &options, const Settings &settings, Modules *modules,
               HostConfig *config) {
  std::string error;
  auto generate = reinterpret_cast<GenerateStatsFn>(
      plugin_symbol(modules->tallier, "generate_stats", &error));
  // Looked up only when generate_stats was found, so error still tells of the first export that is
  // missing.
  auto release = generate == nullptr ? nullptr
                                     : reinterpret_cast<FreeStatsFn>(plugin_symbol(
                                           modules->tallier, "free_stats", &error));
  if (generate == nullptr || release == nullptr) {
    report_error("the stats engine lacks an export: %s", error.c_str());
    return kExitUsage;
  }
  // A directory from the command line wins over the configured one. Both choices are const strings
  // owned by the caller, so the reference makes no copy and the c_str() stored in config stays
  // valid through the run and the rendering.
  const std::string &log_dir = options.log_dir.empty() ? settings.log_dir : options.log_dir;
  config->log_dir = log_dir.c_str();

  // The null argument means there is no earlier tree to hand in.
  GameStats *stats = generate(config, nullptr, config->log_dir);
  if (stats == nullptr) {
    report_error("no statistics: cannot read the log directory \"%s\"; check that it exists "
                 "and is readable, or give another one as LOG_DIR or as log_dir in the "
                 "configuration file",
                 log_dir.c_str());
    return kExitNoReport;
  }
  std::string report;
  if (options.format == ReportFormat::kJson) {
    report = render_json_report(stats, config);
  } else {
    TextReportOptions text;
    text.log_dir = config->log_dir;
    text.files_read = host_call_counts().listed_files;
    text.top = options.top;
    report = render_text_report(stats, config, text);
  }
  // The awards' holders point into the tree: the report is complete before
  // the tree goes back to the engine.
  release(config, stats);
  if (!write_report(report, options.output_path, &error)) {
    report_error("%s", error.c_str());
    return kExitNoReport;
  }
  return kExitReport;
}

}  // namespace

int run_brindle(int argc, char **argv) {
  install_error_stream();
  Options options;
  std::string error;
  if (!parse_options(argc, argv, &options, &error)) {
    report_error("%s (see brindle --help)", error.c_str());
    return kExitUsage;
  }
  if (options.show_help) {
    std::fputs(options.help_text.c_str(), stdout);
    // Output to stdout may sit in a buffer until the flush, so a failed write, such as on a full
    // disk, may show only here; it gives exit status 1.
    return std::fflush(stdout) == 0 ? kExitReport : kExitNoReport;
  }
  if (options.show_version) {
    std::puts("brindle " BRINDLE_VERSION);
    return std::fflush(stdout) == 0 ? kExitReport : kExitNoReport;
  }

  Settings settings;
  // Without a configuration path the defaults of Settings stand.
  if (!options.config_path.empty() && !load_settings(options.config_path, &settings, &error)) {
    report_error("configuration %s: %s", options.config_path.c_str(), error.c_str());
    return kExitUsage;
  }

  // Declared before config and the run, so the plug-ins are closed only on leaving this function,
  // after the tree and the awards table are gone.
  Modules modules;
  std::string folder = plugin_folder(options.plugin_dir);
  // The conditions short-circuit: a parse command opens logscan alone, and the first failure stops
  // the loading with its reason in error.
  if ((modules.logscan = open_plugin(folder, "logscan", &error)) == nullptr ||
      (!options.parse_command &&
       ((modules.tallier = open_plugin(folder, "tallier", &error)) == nullptr ||
        (modules.ranker = open_plugin(folder, "ranker", &error)) == nullptr))) {
    report_error("cannot load a plug-in: %s", error.c_str());
    return kExitUsage;
  }

  HostConfig config{};
  apply_settings(settings, &config);
  config.parser_module = modules.logscan;
  // Null for a parse command, which does not load ranker.
  config.skill_module = modules.ranker;
  // The status is kept rather than returned at once, so the cleanup below runs whether the command
  // succeeded or failed.
  int status = options.parse_command ? run_parse(options, &modules, &config)
                                     : run_report(options, settings, &modules, &config);
  g_hash_table_destroy(config.weapon_awards);
  host_reset();
  finish_error_stream();
  return status;
}

}  // namespace brindle
