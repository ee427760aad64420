// matches_command.cc: brindle matches [FILE_NAME] [LOG_DIR]: every match of
// the folder (one accepted log file each) built in fresh processes while
// the all-time run watches the rating, then the list, one scoreboard, the
// JSON document or the database.
#include "host/matches/matches_command.h"

#include <glib/gstdio.h>

#include <ctime>

#include "host/matches/match_output.h"
#include "host/matches/match_runs.h"
#include "host/observe/accepted_files.h"
#include "host/observe/rating_ledger.h"
#include "host/platform/error_stream.h"
#include "host/platform/file_tree.h"
#include "host/platform/host_layer.h"
#include "host/report/report_output.h"
#include "host/report/sqlite/sqlite_report.h"
#include "host/session/duplicate_logs.h"
#include "host/text/terminal_text.h"

namespace brindle {

namespace {

// A temporary folder for the results, removed with them.
struct ResultsFolder {
  std::string path;
  ~ResultsFolder() {
    if (!path.empty()) remove_tree(path);
  }
};

}  // namespace

int run_matches_command(Session *session) {
  Engine engine;
  if (!bind_engine(*session, &engine)) return kExitUsage;
  const Options &options = session->options;
  std::string error;
  std::string shown_dir = terminal_safe(session->log_dir.data(), session->log_dir.size());
  // A folder that cannot be listed has no matches; the run says why.
  std::vector<MatchSource> sources;
  bool listed = true;
  if (reads_selection(*session)) {
    // Several folders, a period or time order: the matches are the chosen
    // files, in the run's order.
    Selection selection;
    if (!select_session_files(session, options.period, &selection)) return kExitNoReport;
    sources = match_sources_of(selection.files, session->folders);
  } else {
    listed = list_match_sources(session->log_dir, &sources, &error);
  }
  // With skip_duplicate_logs the copies of a log are no matches.
  if (session->settings.skip_duplicate_logs && !prepare_run_files(session)) return kExitNoReport;
  sources = without_copied_sources(session, sources);
  if (listed && !options.match_file.empty()) {
    const MatchSource *wanted = find_match_source(sources, options.match_file);
    std::string shown = terminal_safe(options.match_file.data(), options.match_file.size());
    if (wanted == nullptr) {
      report_error("no log file \"%s\" in %s", shown.c_str(), shown_dir.c_str());
      return kExitNoReport;
    }
    sources = {*wanted};
  }
  SqliteReport database;
  if (options.format == ReportFormat::kSqlite &&
      !database.begin(options.output_path, false, &error)) {
    report_error("%s", error.c_str());
    return kExitNoReport;
  }
  ResultsFolder results;
  GError *failure = nullptr;
  gchar *made = g_dir_make_tmp("brindle-matches-XXXXXX", &failure);
  if (made == nullptr) {
    report_error("cannot make a temporary folder for the matches: %s", failure->message);
    g_error_free(failure);
    return kExitNoReport;
  }
  results.path = made;
  g_free(made);

  MatchRuns runs;
  MatchSkills skills;
  std::vector<Match> matches;
  GameStats *stats = nullptr;
  AcceptedFiles accepted;
  RatingLedger ledger([&skills](const RatingChange &change) { skills.on_change(change); });
  std::unique_ptr<ExtraFigures> extras;  // the all-time figures of the database's players
  auto watch = [&]() {
    if (options.format == ReportFormat::kSqlite) {
      session->observers.subscribe(&accepted);
      extras = watch_extra_figures(session);
    }
    ledger.subscribe_to(&session->observers);
  };
  if (!build_matches(session, engine, &runs, sources, results.path, "", watch, &skills,
                     options.format == ReportFormat::kJson, &matches, &stats)) {
    return kExitNoReport;
  }
  if (!options.match_file.empty() && matches.empty()) {
    engine.release(&session->config, stats);
    std::string shown = terminal_safe(options.match_file.data(), options.match_file.size());
    report_error("\"%s\" is not a match: the run does not read it (see brindle check)",
                 shown.c_str());
    return kExitNoReport;
  }

  std::string text;
  bool written = true;
  if (options.format == ReportFormat::kSqlite) {
    SqliteRunInfo info;
    info.log_dir = session->log_dir;
    info.files_read = accepted.read();
    info.files_skipped = accepted.skipped(host_call_counts());
    info.generated_at = static_cast<gint64>(std::time(nullptr));
    if (extras != nullptr) {
      extras->finish();
      info.extras = [&extras](const std::string &key) { return extras->of(key); };
    }
    database.add_matches(&matches);
    written = database.finish(stats, &session->config, info, &error);
  } else if (options.format == ReportFormat::kJson) {
    text = render_matches_json(matches);
  } else if (!options.match_file.empty()) {
    text = render_scoreboard(matches[0]);
  } else {
    text = render_match_list(matches, options.top_given ? options.top : 0);
  }
  engine.release(&session->config, stats);
  if (written && options.format != ReportFormat::kSqlite) {
    written = write_report(text, options.output_path, &error);
  }
  if (!written) {
    report_error("%s", error.c_str());
    return kExitNoReport;
  }
  return kExitReport;
}

}  // namespace brindle
