// report_command.cc: the plain run: the engine over LOG_DIR, then the text
// or JSON report; the database has a file of its own.
#include "host/report/report_command.h"

#include <unistd.h>

#include "host/observe/accepted_files.h"
#include "host/platform/error_stream.h"
#include "host/platform/host_layer.h"
#include "host/progress/last_file.h"
#include "host/report/ranking.h"
#include "host/report/report_json.h"
#include "host/report/report_output.h"
#include "host/report/report_text.h"
#include "host/report/sqlite/sqlite_report_command.h"
#include "host/session/duplicate_logs.h"
#include "host/session/tree_at_exit.h"
#include "host/text/terminal_text.h"
#include "host/text/text_format.h"

namespace brindle {

namespace {

// The header's warning of logs that are there twice.
std::string copies_warning(Session *session) {
  const LogGroups &groups = duplicate_logs(session);
  size_t copies = 0;
  std::string named;
  for (const std::vector<LogFile> &group : groups) {
    for (size_t i = 1; i < group.size(); i++, copies++) {
      if (copies < 3) {
        named += (named.empty() ? "" : ", ") + shown_log(*session, group[i]) + " of " +
                 shown_log(*session, group[0]);
      }
    }
  }
  if (copies == 0) return "";
  if (copies > 3) named += ", ...";
  if (session->settings.skip_duplicate_logs) {
    return format_text("%zu %s of another log not read (%s): skip_duplicate_logs", copies,
                       copies == 1 ? "copy" : "copies", named.c_str());
  }
  return format_text("%zu %s the same bytes as another log and counted again (%s); "
                     "skip_duplicate_logs = true reads only the first",
                     copies, copies == 1 ? "file holds" : "files hold", named.c_str());
}

// A run that was offered entries and read no log file of them made no
// statistics: the report is written all the same, and this says why there
// is nothing in it.
void tell_nothing_read(const Session &session) {
  std::string folder = folders_read(session);
  std::string shown = terminal_safe(folder.data(), folder.size());
  std::vector<std::string> subfolders;
  bool any_file = false;
  if (session.folders.size() < 2) {
    for (const LogFile &entry : folder_files(session.log_dir)) {
      std::string path = log_path(entry);
      if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) subfolders.push_back(entry.name);
      else any_file = true;
    }
  }
  if (!any_file && !subfolders.empty()) {
    std::string names;
    for (size_t i = 0; i < subfolders.size() && i < 3; i++) {
      names += (i > 0 ? ", " : "") + terminal_safe(subfolders[i].data(), subfolders[i].size());
    }
    if (subfolders.size() > 3) names += ", ...";
    report_error("no statistics: %s holds no log files but folders (%s); give them as LOG_DIRs "
                 "or as [servers] (brindle init %s writes them)",
                 shown.c_str(), names.c_str(), shown.c_str());
    return;
  }
  report_error("no statistics: no log file of %s was read (brindle check tells why)",
               shown.c_str());
}

}  // namespace

int run_report_command(Session *session) {
  Engine engine;
  if (!bind_engine(*session, &engine)) return kExitUsage;
  if (session->options.format == ReportFormat::kSqlite) return run_sqlite_report(session, engine);
  const Options &options = session->options;
  const RunScope *scope = nullptr;
  AcceptedFiles accepted;
  AccountTokens accounts;  // for the header's hint while platform_ids is off
  LastFileRead last_file(session->log_dir);
  if (options.format == ReportFormat::kText) {
    session->observers.subscribe(&accepted);
    session->observers.subscribe(&last_file);
    if (!session->settings.platform_ids) session->observers.subscribe(&accounts);
  }
  std::unique_ptr<ExtraFigures> extras = watch_extra_figures(session);
  GameStats *stats = run_engine(session, engine);
  if (stats == nullptr) return kExitNoReport;
  if (extras != nullptr) extras->finish();
  if (session->scope) scope = &*session->scope;

  HostConfig *config = &session->config;
  std::string error;
  // The engine names the first file it reads; no name, no file read. An
  // empty folder, or a period that holds no file, is an empty run; entries
  // that were there and none of them read are no statistics.
  bool nothing_read = stats->file_path == nullptr && !run_files(*session).empty();
  if (options.format == ReportFormat::kJson) {
    // Written while it is made: the report of a large community is as
    // large as the tree, and need not lie in memory beside it.
    // A failed write is remembered by the stream and told by finish().
    ReportStream out;
    bool opened = out.open(options.output_path, &error);
    RootMembers more;
    if (extras != nullptr) {
      more = [&](JsonWriter *json) {
        write_extras_member(json, stats, config,
                            [&](const std::string &key) { return extras->of(key); });
      };
    }
    if (opened) {
      write_json_report(stats, config, scope,
                        [&out](const std::string &part) { return out.write(part); }, 1 << 20,
                        more);
    }
    // The awards' holders point into the tree: the report is complete
    // before the tree goes back to the engine, or is left to the system.
    release_before_exit(engine.release, config, stats);
    if (!opened || !out.finish(&error)) {
      report_error("%s", error.c_str());
      return kExitNoReport;
    }
    if (nothing_read) {
      tell_nothing_read(*session);
      return kExitNoReport;
    }
    return kExitReport;
  }
  TextReportOptions text;
  text.log_dir = config->log_dir;
  text.files_read = accepted.read();
  text.files_skipped = accepted.skipped(host_call_counts()) +
                       (scope != nullptr ? static_cast<unsigned>(scope->no_time.size()) : 0u);
  text.scope = scope;
  text.top = options.top;
  text.ranking = ranking_rules(*session);
  text.hint = account_id_hint(accounts);
  text.warning = copies_warning(session);
  if (last_file.found()) {
    text.last_file = last_file.path().c_str();
    text.last_file_lines = last_file.lines();
    text.last_file_bytes = last_file.bytes();
  }
  if (options.output_path.empty()) text.width = terminal_columns(STDOUT_FILENO);
  if (extras != nullptr) {
    text.extras = [&extras, config](const PlayerStats *player) {
      const gchar *key = config->identity_mode == 1 ? player->id : player->name;
      return extras->of(key != nullptr ? key : "");
    };
  }
  std::string report = render_text_report(stats, config, text);
  // The awards' holders point into the tree: the report is complete before
  // the tree goes back to the engine, or is left to the operating system.
  release_before_exit(engine.release, config, stats);
  if (!write_report(report, options.output_path, &error)) {
    report_error("%s", error.c_str());
    return kExitNoReport;
  }
  if (nothing_read) {
    tell_nothing_read(*session);
    return kExitNoReport;
  }
  return kExitReport;
}

}  // namespace brindle
