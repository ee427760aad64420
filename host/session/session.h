// session.h: what every command of brindle shares once its command line is
// read: the settings of the configuration file, the loaded plug-ins and the
// HostConfig that is handed to the engine.
#ifndef BRINDLE_HOST_SESSION_SESSION_H
#define BRINDLE_HOST_SESSION_SESSION_H

#include <gmodule.h>

#include <memory>
#include <optional>
#include <string>

#include "host/listing/file_list.h"
#include "host/listing/selection.h"
#include "host/observe/aliases.h"
#include "host/observe/extra_figures.h"
#include "host/observe/log_dialect.h"
#include "host/observe/observers.h"
#include "host/observe/platform_ids.h"
#include "host/session/options.h"
#include "host/session/settings.h"
#include "host_config.h"
#include "plugin_api.h"

namespace brindle {

enum ExitStatus {
  kExitReport = 0,     // the command did its work (a report was written)
  kExitNoReport = 1,   // no statistics, or the output could not be written
  kExitUsage = 2,      // usage, configuration or plug-in error
  kExitSkipped = 3,    // check --strict: a file was not read
};

// The loaded plug-ins; closes whatever was opened.
struct Modules {
  GModule *logscan = nullptr;
  GModule *tallier = nullptr;
  GModule *ranker = nullptr;
  Modules() = default;
  Modules(const Modules &) = delete;
  Modules &operator=(const Modules &) = delete;
  ~Modules();
};

struct Session {
  Options options;
  Settings settings;
  std::string plugin_folder;  // where the plug-ins were loaded from
  Modules modules;
  // Set up from the settings; parser_module and skill_module hold logscan
  // and ranker, or the observer modules while `observers` is installed.
  HostConfig config{};
  // The folders read: the LOG_DIRs given, or the configuration's
  // [servers], or its log_dir; log_dir is the first one's path.
  std::vector<ServerFolder> folders;
  std::string log_dir;
  // Set for a run over chosen files (a match, a period, several folders):
  // run_engine then reads these instead of all of log_dir.
  std::optional<FileList> file_list;
  // What the run reads when it is not simply all of one folder (several
  // folders, a period): set by run_engine, or with file_list by a command
  // that selects its runs' files itself.
  std::optional<RunScope> scope;
  // A command that watches the run subscribes here before run_engine,
  // which installs the observer modules when anything subscribed.
  // Declared after `config`, which its destructor restores.
  Observers observers;
  PlatformIds platform_ids;  // subscribed first when the setting is on
  std::unique_ptr<Aliases> aliases;  // next, when [aliases] lists any
  // explain, identity mode 1: PLAYER was a name that one player used; the
  // key (its id) to explain instead, in a run of its own.
  std::string explain_key;
  // log_dialect and accept_partial_logs; the observers' when either is on.
  LogDialect dialect;
  // The byte-identical files of the run, once looked for
  // (duplicate_logs.h); with skip_duplicate_logs the run reads only the
  // first of each.
  std::optional<std::vector<std::vector<LogFile>>> duplicates;
};

// The dialect's options from the configuration.
DialectOptions dialect_options(const Settings &settings);

// The engine's two exports, bound from the loaded tallier.
struct Engine {
  GenerateStatsFn generate = nullptr;
  FreeStatsFn release = nullptr;
};

// Binds generate_stats and free_stats. Returns false after reporting the
// missing export on standard error.
bool bind_engine(const Session &session, Engine *engine);

// The files of several folders or of a period (select_files), as the
// session's run reads them. Returns false after reporting on standard
// error a folder that cannot be listed or a parser without
// parse_timestamp.
bool select_session_files(Session *session, const Period &period, Selection *selection);

// What the run reads, for a message: LOG_DIR, or the names of several
// folders ("main, arena").
std::string folders_read(const Session &session);

// Whether a run reads a selection of files rather than one folder as it
// lists: several folders, a period, or file_order = time.
bool reads_selection(const Session &session);

// With several folders, a period or file_order = time and no file_list set
// yet: sets session->file_list and session->scope from
// select_session_files; with skip_duplicate_logs, sets a file_list without
// the copies of a log (and session->duplicates). Returns false after
// reporting why there is no selection; true otherwise.
bool prepare_run_files(Session *session);

// One run of the engine over session->log_dir, or over session->file_list
// when it is set; with several folders or a period given, over the files
// prepare_run_files picks (session->scope then says which). With
// session->config, with the observers installed when a command subscribed,
// platform_ids, log_dialect or accept_partial_logs is on or [aliases] lists
// any,
// and its progress on standard error as the options ask. Returns the tree,
// or null after reporting on standard error why there is none (the log
// directory cannot be read or is a file, or an observer module cannot be
// loaded).
GameStats *run_engine(Session *session, const Engine &engine);

// With log_dialect = source: the scoreboard's extra figures of the
// session's next run, subscribed to its observers (the players' tokens
// keyed as the engine keys them, through logscan's parse_player and the
// platform split and aliases the run applies); null without the dialect,
// so the plain run loads nothing for them. extra_watch.cc.
std::unique_ptr<ExtraFigures> watch_extra_figures(Session *session);

}  // namespace brindle

#endif
