// session.cc: the plug-ins and the engine run that the commands share.
#include "host/session/session.h"

#include <unistd.h>

#include "host/observe/comment_heads.h"
#include "host/session/duplicate_logs.h"
#include "host/platform/error_stream.h"
#include "host/platform/host_layer.h"
#include "host/platform/plugin_loader.h"
#include "host/progress/progress_meter.h"
#include "host/text/terminal_text.h"

namespace brindle {

Modules::~Modules() {
  close_plugin(ranker);
  close_plugin(tallier);
  close_plugin(logscan);
}

namespace {

// --progress draws on a terminal and writes lines elsewhere; without it
// progress is drawn only on a terminal; --no-progress and --quiet draw none.
ProgressStyle progress_style(ProgressMode mode, bool error_is_terminal) {
  switch (mode) {
    case ProgressMode::kOff:
      return ProgressStyle::kNone;
    case ProgressMode::kOn:
      return error_is_terminal ? ProgressStyle::kRedrawn : ProgressStyle::kLines;
    case ProgressMode::kAuto:
      break;
  }
  return error_is_terminal ? ProgressStyle::kRedrawn : ProgressStyle::kNone;
}

bool folder_readable(const std::string &path) {
  GDir *folder = g_dir_open(path.c_str(), 0, nullptr);
  if (folder == nullptr) return false;
  g_dir_close(folder);
  return true;
}

}  // namespace

DialectOptions dialect_options(const Settings &settings) {
  DialectOptions options;
  options.source = settings.log_dialect == "source";
  options.partial_logs = settings.accept_partial_logs;
  options.live_play = settings.dialect_live_play;
  options.damage_rating_scale = settings.damage_rating_scale;
  options.actions.score_a = settings.dialect_score_a;
  options.actions.score_b = settings.dialect_score_b;
  options.actions.penalty = settings.dialect_penalty;
  return options;
}

bool bind_engine(const Session &session, Engine *engine) {
  std::string error;
  engine->generate = reinterpret_cast<GenerateStatsFn>(
      plugin_symbol(session.modules.tallier, "generate_stats", &error));
  engine->release = engine->generate == nullptr
                        ? nullptr
                        : reinterpret_cast<FreeStatsFn>(
                              plugin_symbol(session.modules.tallier, "free_stats", &error));
  if (engine->generate == nullptr || engine->release == nullptr) {
    report_error("the stats engine lacks an export: %s", error.c_str());
    return false;
  }
  return true;
}

bool select_session_files(Session *session, const Period &period, Selection *selection) {
  std::string error;
  FirstLineClock clock;
  clock.parse_timestamp = reinterpret_cast<ParseTimestampFn>(
      plugin_symbol(session->modules.logscan, "parse_timestamp", &error));
  clock.config = &session->config;
  clock.skip_byte_order_mark = session->settings.accept_partial_logs;
  if (clock.parse_timestamp == nullptr) {
    report_error("the log parser lacks an export: %s", error.c_str());
    return false;
  }
  bool by_time = session->settings.file_order == "time";
  if (!select_files(session->folders, period, clock, selection, &error, by_time)) {
    std::string shown = terminal_safe(error.c_str(), error.size());
    report_error("no statistics: %s", shown.c_str());
    return false;
  }
  return true;
}

std::string folders_read(const Session &session) {
  if (session.folders.size() < 2) return session.log_dir;
  std::string names;
  for (const ServerFolder &folder : session.folders) {
    names += (names.empty() ? "" : ", ") + folder.name;
  }
  return names;
}

bool reads_selection(const Session &session) {
  return session.folders.size() > 1 || session.options.period.given() ||
         session.settings.file_order == "time";
}

bool prepare_run_files(Session *session) {
  bool skip_copies = session->settings.skip_duplicate_logs;
  if (session->file_list || (!reads_selection(*session) && !skip_copies)) return true;
  std::vector<LogFile> files;
  if (reads_selection(*session)) {
    Selection selection;
    if (!select_session_files(session, session->options.period, &selection)) return false;
    files = std::move(selection.files);
    session->scope = std::move(selection.scope);
  } else {
    files = folder_files(session->log_dir);
  }
  if (skip_copies) {
    session->duplicates = identical_logs(files);
    files = without_copies(files, *session->duplicates);
  }
  session->file_list = file_list_of(files);
  // Nothing selected from one folder: that folder, holding nothing.
  if (files.empty() && session->folders.size() == 1) {
    session->file_list->log_dir = session->log_dir;
  }
  return true;
}

GameStats *run_engine(Session *session, const Engine &engine) {
  if (!prepare_run_files(session)) return nullptr;
  const std::string &log_dir = session->log_dir;
  std::string shown = terminal_safe(log_dir.c_str(), log_dir.size());
  // A folder that is not there or cannot be read is said here in one line;
  // the engine would add advice about a configuration file that may not
  // have been given.
  if (!g_file_test(log_dir.c_str(), G_FILE_TEST_EXISTS) ||
      (g_file_test(log_dir.c_str(), G_FILE_TEST_IS_DIR) && !folder_readable(log_dir))) {
    std::string where;
    if (session->options.log_dirs.empty() && session->settings.servers.empty()) {
      const std::string &config = session->options.config_path;
      where = " (log_dir of " + terminal_safe(config.c_str(), config.size()) + ")";
    }
    report_error("no statistics: cannot read the log directory \"%s\"%s: %s", shown.c_str(),
                 where.c_str(),
                 g_file_test(log_dir.c_str(), G_FILE_TEST_EXISTS) ? "it cannot be opened"
                                                                   : "no such folder");
    return nullptr;
  }
  // A log file given for its folder: the engine would only say that it
  // cannot open a directory.
  if (!session->file_list && g_file_test(log_dir.c_str(), G_FILE_TEST_IS_REGULAR)) {
    report_error("\"%s\" is a file; give the folder that holds the log files (brindle reads "
                 "every log of a folder)",
                 shown.c_str());
    return nullptr;
  }
  // The platform split first, then the aliases, which read its names and
  // ids, then every watcher, which sees the references as the engine does.
  const Settings &settings = session->settings;
  if (!settings.aliases.empty() && session->aliases == nullptr) {
    session->aliases.reset(new Aliases(settings.aliases, session->config.identity_mode));
    session->observers.subscribe_front(session->aliases.get());
  }
  if (settings.platform_ids) session->observers.subscribe_front(&session->platform_ids);
  LogDialect &dialect = session->dialect;
  dialect.set_options(dialect_options(session->settings));
  if (dialect.enabled()) session->observers.set_dialect(&dialect);
  const FileList *list = session->file_list ? &*session->file_list : nullptr;
  if (dialect.options().partial_logs) {
    std::vector<std::string> paths;
    for (const LogFile &file : run_files(*session)) paths.push_back(log_path(file));
    note_comment_heads(paths, &dialect);
  }
  std::string error;
  if (session->observers.wanted() &&
      !session->observers.install(session->plugin_folder, &session->config, &error)) {
    report_error("cannot load an observer module: %s", error.c_str());
    return nullptr;
  }
  // The line counter stands in for whatever the parser module is now, the
  // observers' too, and puts it back when the run is over.
  ProgressStyle style = progress_style(session->options.progress, isatty(STDERR_FILENO) != 0);
  ProgressMeter progress(style, progress_delay());
  if (style != ProgressStyle::kNone) progress.count_lines(session->plugin_folder, &session->config);
  session->config.log_dir = list != nullptr ? list->log_dir.c_str() : log_dir.c_str();
  host_serve_file_list(list);
  GameStats *stats = engine.generate(&session->config, nullptr, session->config.log_dir);
  host_serve_file_list(nullptr);
  // The progress line goes before anything else is printed.
  progress.finish(stats != nullptr);
  if (stats == nullptr) {
    report_error("no statistics: cannot read the log directory \"%s\"; check that it exists "
                 "and is readable, or give another one as LOG_DIR or as log_dir in the "
                 "configuration file",
                 shown.c_str());
  }
  return stats;
}

}  // namespace brindle
