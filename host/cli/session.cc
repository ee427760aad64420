// session.cc: the plug-ins and the engine run that the commands share.
#include "host/cli/session.h"

#include <unistd.h>

#include "host/platform/error_stream.h"
#include "host/platform/plugin_loader.h"
#include "host/progress/progress_meter.h"
#include "host/report/terminal_text.h"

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

}  // namespace

DialectOptions dialect_options(const Settings &settings) {
  DialectOptions options;
  options.source = settings.log_dialect == "source";
  options.partial_logs = settings.accept_partial_logs;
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

GameStats *run_engine(Session *session, const Engine &engine) {
  const std::string &log_dir = session->log_dir;
  std::string shown = terminal_safe(log_dir.c_str(), log_dir.size());
  // A log file given for its folder: the engine would only say that it
  // cannot open a directory.
  if (g_file_test(log_dir.c_str(), G_FILE_TEST_IS_REGULAR)) {
    report_error("\"%s\" is a file; give the folder that holds the log files (brindle reads "
                 "every log of a folder)",
                 shown.c_str());
    return nullptr;
  }
  if (session->settings.platform_ids) session->observers.subscribe_front(&session->platform_ids);
  LogDialect &dialect = session->dialect;
  dialect.set_options(dialect_options(session->settings));
  if (dialect.enabled()) session->observers.set_dialect(&dialect);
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
  session->config.log_dir = log_dir.c_str();
  GameStats *stats = engine.generate(&session->config, nullptr, session->config.log_dir);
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
